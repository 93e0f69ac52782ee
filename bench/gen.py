#!/usr/bin/env python3
"""Writes a large, realistic KOVRA source of about the requested size.

usage: gen.py SIZE_MB OUTPUT

The file uses every block: a project with stack, conventions and skills, the
database configuration, tables with fields and relationships, rules that the
endpoints and services reference, endpoints with inputs and responses, screens
with layout and wireframes, services, and a security block. Names are unique,
so the validator's cross-references all resolve.
"""
import sys

HEAD = """// {name}.kovra - synthetic benchmark source
1. Projeto
   nome: "Benchmark {name}"
   versao: "1.0"
   descricao: "Plataforma de gestão de pedidos com dashboard e relatório financeiro"
   - Todo o código deve ter testes automatizados
   - Usar interface responsiva e mobile

1.1. Stack
   frontend: React
   backend: Laravel
   banco: PostgreSQL
   autenticacao: OAuth com Google
   agente: claude-code
   fila: rabbitmq

1.2. Convenções
   idioma-do-codigo: português
   - Todos os serviços devem ter sufixo Service

1.3. Skills
   - pdf-reading
   - xlsx

2. Banco de Dados
2.0. Configuração
   multitenancy: sim
   escopo: empresa
   migracao: automatica
   - Toda tabela tem created_at e updated_at
"""


def bloco_tabela(i):
    # Pedido{i} follows Cliente{i-1}: the relationship names that table.
    return f"""
2.{i}. Tabela Pedido{i}
   id: inteiro, chave-primaria, auto-incremento
   cliente_id: inteiro, obrigatorio, indexado
   codigo: texto(20), obrigatorio, unico
   valor: decimal(10,2), obrigatorio, padrao: 0
   status: enum(Aberto, Pago, Cancelado), default: "Aberto"
   anexo: arquivo, opcional
   observacao: texto longo, opcional
   - Guardar o histórico de alterações do pedido {i}
2.{i}.1. Relacionamentos
   cliente_id -> Cliente{i - 1}.id
"""


def bloco_cliente(i):
    return f"""
2.{i}. Tabela Cliente{i}
   id: inteiro, chave-primaria
   nome: texto, obrigatorio
   email: texto, obrigatorio, unique
   senha: texto, criptografar, privado
"""


def bloco_regra(i):
    return f"""
3.{i}. Regra LimiteCredito{i}
   contexto: Ao criar um pedido do cliente {i}
   condicao: valor total acima do limite de crédito
   acao: bloquear o pedido e notificar o gerente por e-mail
   excecao: clientes com contrato especial
   motivo: reduzir inadimplência
   - Registrar a tentativa bloqueada
"""


def bloco_endpoint(i):
    return f"""
4.{i}. Endpoint CriarPedido{i}
   rota: POST /api/v1/pedidos/{i}
   autenticacao: obrigatoria
   regras: LimiteCredito{i}
   - Validar o estoque antes de confirmar
4.{i}.1. Dados de Entrada
   cliente_id: inteiro, obrigatorio
   valor: decimal(10,2), obrigatorio
   anexo: arquivo, opcional
4.{i}.2. Respostas
   201: Pedido criado com sucesso
   400: Dados inválidos
   404: Cliente não encontrado
   422: Limite de crédito excedido
"""


def bloco_tela(i):
    return f"""
5.{i}. Tela Painel{i}
   rota: /painel/{i}
   autenticacao: obrigatoria
   layout: recomendar
   - Mostrar gráfico de vendas por dia
5.{i}.1. Wireframes
   cabecalho: logo à esquerda, menu à direita
   corpo: tabela paginada de pedidos
   adaptar
"""


def bloco_servico(i):
    return f"""
7.{i}. Serviço Conciliacao{i}
   periodicidade: 24 horas
   horario: 03:00
   regras: LimiteCredito{i}
   - Conciliar pagamentos do dia e enviar relatório por email
"""


def lixo(alvo, caminho):
    """A source that is nearly all unrecognised lines, short and long: every
    line is a lexical problem, the worst case for what a run keeps."""
    partes = [HEAD.format(name="lixo")]
    tamanho = len(partes[0].encode())
    i = 0
    while tamanho < alvo:
        linha = f"x{i}\n" if i % 4 else f"lixo {i} " + "ç" * (i % 90) + "\n"
        partes.append(linha)
        tamanho += len(linha.encode())
        i += 1
    with open(caminho, "w", encoding="utf-8") as f:
        f.write("".join(partes))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--junk":
        lixo(int(float(sys.argv[2]) * 1024 * 1024), sys.argv[3])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: gen.py [--junk] SIZE_MB OUTPUT")
    alvo = int(float(sys.argv[1]) * 1024 * 1024)
    partes = [HEAD.format(name="bench")]
    tamanho = len(partes[0].encode())
    # Blocks come in the order of the language: collect per root, then join.
    tabelas, regras, endpoints, telas, servicos = [], [], [], [], []
    i = 1
    while tamanho < alvo:
        novos = [bloco_cliente(2 * i), bloco_tabela(2 * i + 1)]
        tabelas += novos
        r, e, t, s = bloco_regra(i), bloco_endpoint(i), bloco_tela(i), bloco_servico(i)
        regras.append(r)
        endpoints.append(e)
        telas.append(t)
        servicos.append(s)
        tamanho += sum(len(x.encode()) for x in novos + [r, e, t, s])
        i += 1
    partes += tabelas
    partes.append("\n3. Regras de Negócio\n")
    partes += regras
    partes.append("\n4. Endpoints\n")
    partes += endpoints
    partes.append("\n5. Telas\n")
    partes += telas
    partes.append("\n6. Segurança\n   acesso: usuários com login e senha\n"
                  "   - Login protegido contra tentativas automáticas\n")
    partes.append("\n7. Serviços\n")
    partes += servicos
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("".join(partes))


if __name__ == "__main__":
    main()
