// The built-in skill catalogue. Kept as a JSON document so that it can be
// reviewed and extended as data, without touching the matcher.
#include "skills.h"

// A raw string with a "json" delimiter, so the quotes and brackets inside need no escaping; it is
// decoded only through carregarCatalogo. Each trigger must use one of the forms gatilhoAtivado
// recognises, or it never fires. Entry order sets the order of suggestions. Within an entry, the
// first trigger that fires is reported as the reason. Because declared names are lower-cased
// before comparison, IDs must be lower case to suppress a declared skill. "campo tipo arquivo em
// entidade" appears in two entries, so one file-type field suggests both of them.
const std::string_view skillsCatalogBytes = R"json({
  "version": "1.0",
  "skills": [
    {
      "id": "pdf-reading",
      "descricao": "Leitura e extração de conteúdo de arquivos PDF",
      "gatilhos": [
        "campo tipo arquivo em entidade",
        "instrucoes menciona PDF",
        "endpoint com upload de arquivo"
      ]
    },
    {
      "id": "xlsx",
      "descricao": "Criação e manipulação de planilhas Excel",
      "gatilhos": [
        "endpoint menciona exportar",
        "instrucoes menciona planilha",
        "instrucoes menciona excel",
        "instrucoes menciona relatório financeiro"
      ]
    },
    {
      "id": "charts",
      "descricao": "Geração de gráficos e visualizações de dados",
      "gatilhos": [
        "instrucoes menciona gráfico",
        "instrucoes menciona dashboard",
        "instrucoes menciona métricas",
        "tela com dados financeiros"
      ]
    },
    {
      "id": "docx",
      "descricao": "Criação e manipulação de documentos Word",
      "gatilhos": [
        "instrucoes menciona documento word",
        "instrucoes menciona relatório em word",
        "endpoint com geração de documento"
      ]
    },
    {
      "id": "frontend-design",
      "descricao": "Geração de interfaces com design de qualidade",
      "gatilhos": [
        "tela com layout recomendar",
        "instrucoes menciona interface responsiva",
        "instrucoes menciona mobile",
        "instrucoes menciona design"
      ]
    },
    {
      "id": "oauth-integration",
      "descricao": "Integração com provedores OAuth (Google, Microsoft, GitHub)",
      "gatilhos": [
        "autenticacao menciona google",
        "autenticacao menciona microsoft",
        "autenticacao menciona github",
        "seguranca menciona oauth"
      ]
    },
    {
      "id": "email",
      "descricao": "Envio de e-mails transacionais e notificações",
      "gatilhos": [
        "instrucoes menciona e-mail",
        "instrucoes menciona email",
        "servico menciona enviar relatório",
        "instrucoes menciona notificação por email"
      ]
    },
    {
      "id": "storage",
      "descricao": "Armazenamento de arquivos em nuvem (S3, GCS, Azure Blob)",
      "gatilhos": [
        "campo tipo arquivo em entidade",
        "instrucoes menciona upload",
        "instrucoes menciona armazenar arquivo",
        "instrucoes menciona bucket"
      ]
    },
    {
      "id": "websocket",
      "descricao": "Comunicação em tempo real via WebSocket",
      "gatilhos": [
        "instrucoes menciona tempo real",
        "instrucoes menciona notificação em tempo real",
        "instrucoes menciona chat",
        "instrucoes menciona atualização automática"
      ]
    },
    {
      "id": "queue",
      "descricao": "Filas de mensagens para processamento assíncrono",
      "gatilhos": [
        "instrucoes menciona processamento assíncrono",
        "instrucoes menciona fila",
        "servico com periodicidade alta",
        "instrucoes menciona job em background"
      ]
    }
  ]
}
)json";
