// The OpenAPI reader: JSON through nlohmann-json, YAML through yaml-cpp
// turned into the same tree, then one walk over "paths". yaml-cpp and the
// JSON library report by exceptions; they stay inside this file.
#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "file_io.h"
#include "i18n.h"
#include "verify.h"

namespace {

using json = nlohmann::json;

// A document is read whole into memory; these bound what an alias bomb or
// a deeply nested file can make of it.
constexpr size_t kMaxNos = 2'000'000;
// The deepest nesting yamlParaJson follows, counted from 0 at the root.
constexpr int kMaxProfundidade = 200;
// The longest $ref chain resolver follows before it gives up.
constexpr int kMaxRefs = 64;

// The YAML tree as JSON. Plain scalars true, false and null become those
// values; every other scalar stays text (numbers are not needed as numbers).
bool yamlParaJson(const YAML::Node& n, json* out, size_t* nos, int prof) {
  // Each node counts before its type is looked at. An alias is walked again at every use, so each
  // use counts, and an alias bomb stops at kMaxNos.
  if (++*nos > kMaxNos || prof > kMaxProfundidade) return false;
  switch (n.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined: *out = nullptr; return true;
    case YAML::NodeType::Scalar: {
      const std::string& s = n.Scalar();
      // "?" is the tag yaml-cpp gives a plain, unquoted scalar. A quoted "true" carries another
      // tag and stays text.
      if (n.Tag() == "?") {
        if (s == "true" || s == "True" || s == "TRUE") return *out = true, true;
        if (s == "false" || s == "False" || s == "FALSE") return *out = false, true;
        if (s == "null" || s == "~" || s == "Null" || s == "NULL") return *out = nullptr, true;
      }
      *out = s;
      return true;
    }
    case YAML::NodeType::Sequence: {
      *out = json::array();
      for (const YAML::Node& x : n) {
        json v;
        if (!yamlParaJson(x, &v, nos, prof + 1)) return false;
        out->push_back(std::move(v));
      }
      return true;
    }
    case YAML::NodeType::Map: {
      *out = json::object();
      for (const auto& par : n) {
        // Only scalar keys are kept, and a map or sequence used as a key is skipped. A repeated
        // key overwrites the earlier value.
        if (!par.first.IsScalar()) continue;
        json v;
        if (!yamlParaJson(par.second, &v, nos, prof + 1)) return false;
        (*out)[par.first.Scalar()] = std::move(v);
      }
      return true;
    }
  }
  return true;
}

// Holds the document root by reference, so that document must outlive the reader. Methods report
// failure by false or null and leave the message in err_ for erro().
class Leitor {
 public:
  explicit Leitor(const json& raiz) : raiz_(raiz) {}

  // `v` with its "$ref" chain followed; null with `err_` set when a
  // reference does not resolve or loops.
  const json* resolver(const json* v) {
    std::set<std::string> vistos;
    for (int i = 0; v && v->is_object(); ++i) {
      auto it = v->find("$ref");
      if (it == v->end() || !it->is_string()) return v;
      const std::string ref = it->get<std::string>();
      // A reference seen before in this chain is a loop, and a chain past kMaxRefs also stops.
      // Example: A → B → A fails on the second A.
      if (!vistos.insert(ref).second || i > kMaxRefs) {
        err_ = Fmt(M->ErrOpenapiRefLoop, ref);
        return nullptr;
      }
      v = apontar(ref);
      if (!v) {
        err_ = Fmt(M->ErrOpenapiRef, ref);
        return nullptr;
      }
    }
    return v;
  }

  // The input fields of one schema: its properties, merged through allOf.
  bool campos(const json* s, std::vector<CampoApi>* out, int prof) {
    // The schema is resolved before the depth check. A schema that is not an object adds no fields
    // but is not an error.
    s = resolver(s);
    if (!s) return false;
    if (!s->is_object()) return true;
    if (prof > 16) {
      err_ = M->ErrOpenapiTooBig;
      return false;
    }
    // allOf parts are read first, so their fields come before the schema's own properties. A
    // part's "required" applies only within that part.
    if (auto all = s->find("allOf"); all != s->end() && all->is_array())
      for (const json& parte : *all)
        if (!campos(&parte, out, prof + 1)) return false;
    std::set<std::string> obrigatorios;
    if (auto req = s->find("required"); req != s->end() && req->is_array())
      for (const json& n : *req)
        if (n.is_string()) obrigatorios.insert(n.get<std::string>());
    if (auto props = s->find("properties"); props != s->end() && props->is_object()) {
      for (auto it = props->begin(); it != props->end(); ++it) {
        // The property is resolved so that its type comes from the referenced definition. Its own
        // nested properties are not descended.
        const json* p = resolver(&it.value());
        if (!p) return false;
        CampoApi c;
        c.Nome = it.key();
        lerTipo(*p, &c);
        c.Obrigatorio = obrigatorios.count(c.Nome) > 0;
        out->push_back(std::move(c));
      }
    }
    return true;
  }

  // Builds one operation: the upper-cased method, path-level then operation-level parameters, the
  // request-body fields, the response keys, and whether it needs a login.
  bool operacao(const std::string& metodo, const std::string& caminho, const json& op,
                const json* paramsDoCaminho, bool segurancaGlobal, OperacaoApi* out) {
    out->Metodo = metodo;
    for (char& c : out->Metodo)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out->Caminho = caminho;
    for (const json* lista : {paramsDoCaminho, op.contains("parameters") ? &op["parameters"] : nullptr}) {
      if (!lista || !lista->is_array()) continue;
      for (const json& bruto : *lista) {
        const json* p = resolver(&bruto);
        if (!p) return false;
        // A parameter without a string "name" is skipped rather than failing the read.
        if (!p->is_object() || !p->contains("name") || !(*p)["name"].is_string()) continue;
        CampoApi c;
        c.Nome = (*p)["name"].get<std::string>();
        if (auto s = p->find("schema"); s != p->end()) {
          const json* sch = resolver(&*s);
          if (!sch) return false;
          lerTipo(*sch, &c);
        }
        // Obrigatorio is set from "required" only when that value is a boolean.
        if (auto r = p->find("required"); r != p->end() && r->is_boolean()) c.Obrigatorio = r->get<bool>();
        out->Entradas.push_back(std::move(c));
      }
    }
    if (auto corpo = op.find("requestBody"); corpo != op.end()) {
      const json* b = resolver(&*corpo);
      if (!b) return false;
      if (auto cont = b->find("content"); b->is_object() && cont != b->end() && cont->is_object()) {
        // JSON first; else the first media type (a form, say).
        const json* esquema = nullptr;
        for (auto it = cont->begin(); it != cont->end(); ++it) {
          if (!it.value().is_object() || !it.value().contains("schema")) continue;
          // A media type containing "json" wins and ends the search; otherwise the first media
          // type with a schema is kept. Example: form then JSON picks JSON, while form then
          // multipart picks form.
          if (!esquema || it.key().find("json") != std::string::npos) esquema = &it.value()["schema"];
          if (it.key().find("json") != std::string::npos) break;
        }
        if (esquema && !campos(esquema, &out->Entradas, 0)) return false;
      }
    }
    if (auto resp = op.find("responses"); resp != op.end() && resp->is_object())
      for (auto it = resp->begin(); it != resp->end(); ++it) out->Respostas.push_back(it.key());
    // An operation's own list replaces the global one even when empty, so "security: []" makes it
    // public.
    if (auto seg = op.find("security"); seg != op.end()) out->Protegida = seguranca(*seg);
    else out->Protegida = segurancaGlobal;
    return true;
  }

  // A security list demands a login unless it is empty or offers "{}", the
  // anonymous alternative.
  static bool seguranca(const json& s) {
    // Examples: [{"bearer": []}] gives true, [{"bearer": []}, {}] gives false, and [] gives false.
    if (!s.is_array() || s.empty()) return false;
    for (const json& alt : s)
      if (alt.is_object() && alt.empty()) return false;
    return true;
  }

  const std::string& erro() const { return err_; }

 private:
  // In a 3.1 type array, the last entry that is not "null" wins. A schema with "enum" and no
  // "type" is taken as a string.
  static void lerTipo(const json& s, CampoApi* c) {
    if (!s.is_object()) return;
    if (auto t = s.find("type"); t != s.end()) {
      if (t->is_string()) c->Tipo = t->get<std::string>();
      // 3.1: ["string", "null"]
      else if (t->is_array())
        for (const json& x : *t)
          if (x.is_string() && x.get<std::string>() != "null") c->Tipo = x.get<std::string>();
    } else if (auto e = s.find("enum"); e != s.end()) {
      c->Tipo = "string";
    }
    if (auto f = s.find("format"); f != s.end() && f->is_string()) c->Formato = f->get<std::string>();
  }

  // A local JSON pointer ("#/components/schemas/X"); null for any other.
  const json* apontar(const std::string& ref) {
    // "#" alone is the whole document. In each segment, "~0" becomes "~", "~1" becomes "/", and
    // "%xx" becomes one byte. Example: "#/components/schemas/Pedido~1Item" looks up the key
    // "Pedido/Item".
    if (ref == "#") return &raiz_;
    if (!ref.starts_with("#/")) return nullptr;
    const json* v = &raiz_;
    size_t i = 2;
    while (true) {
      const size_t fim = ref.find('/', i);
      std::string parte = ref.substr(i, fim == std::string::npos ? std::string::npos : fim - i);
      std::string token;
      for (size_t k = 0; k < parte.size(); ++k) {
        if (parte[k] == '~' && k + 1 < parte.size() && (parte[k + 1] == '0' || parte[k + 1] == '1')) {
          token += parte[k + 1] == '0' ? '~' : '/';
          ++k;
        } else if (parte[k] == '%' && k + 2 < parte.size()) {
          token += static_cast<char>(std::strtol(parte.substr(k + 1, 2).c_str(), nullptr, 16));
          k += 2;
        } else {
          token += parte[k];
        }
      }
      if (v->is_object()) {
        auto it = v->find(token);
        if (it == v->end()) return nullptr;
        v = &*it;
      } else if (v->is_array()) {
        char* e = nullptr;
        const unsigned long n = std::strtoul(token.c_str(), &e, 10);
        // An array step must be all decimal digits and lower than the array's size.
        if (token.empty() || *e || n >= v->size()) return nullptr;
        v = &(*v)[n];
      } else {
        return nullptr;
      }
      if (fim == std::string::npos) return v;
      i = fim + 1;
    }
  }

  const json& raiz_;
  std::string err_;
};

// Text whose first non-blank byte is "{" is parsed as JSON without exceptions. Anything else goes
// to yaml-cpp, whose exceptions are caught here.
bool lerArvore(std::string_view texto, json* out, std::string* err) {
  const size_t i = texto.find_first_not_of(" \t\r\n");
  if (i != std::string_view::npos && texto[i] == '{') {
    *out = json::parse(texto.begin(), texto.end(), nullptr, /*allow_exceptions=*/false);
    if (out->is_discarded()) {
      *err = Fmt(M->ErrOpenapiParse, "JSON");
      return false;
    }
    return true;
  }
  try {
    const YAML::Node n = YAML::Load(std::string(texto));
    size_t nos = 0;
    if (!yamlParaJson(n, out, &nos, 0)) {
      *err = M->ErrOpenapiTooBig;
      return false;
    }
    return true;
  } catch (const YAML::Exception& e) {
    *err = Fmt(M->ErrOpenapiParse, "YAML, line " + std::to_string(e.mark.line + 1));
    return false;
  } catch (const std::exception&) {
    *err = Fmt(M->ErrOpenapiParse, "YAML");
    return false;
  }
}

}  // namespace

// A document is accepted only with an "openapi" string starting "3." and a "paths" object. Each
// path item may itself be a $ref, and each HTTP method key present on it becomes one operation.
bool LerOpenApiTexto(std::string_view texto, std::string_view origem, DocumentoApi* out,
                     std::string* err) {
  out->Origem = origem;
  out->Operacoes.clear();
  json raiz;
  if (!lerArvore(texto, &raiz, err)) return false;
  const bool versao3 = raiz.is_object() && raiz.contains("openapi") && raiz["openapi"].is_string() &&
                       raiz["openapi"].get<std::string>().starts_with("3.");
  if (!versao3 || !raiz.contains("paths") || !raiz["paths"].is_object()) {
    *err = M->ErrOpenapiNotV3;
    return false;
  }
  Leitor leitor(raiz);
  // The document-level list applies to every operation that has no "security" of its own.
  const bool global = raiz.contains("security") && Leitor::seguranca(raiz["security"]);
  // Methods are visited in this fixed order, not in the document's order. Keys such as
  // "parameters" or "summary" are therefore never taken as operations.
  static constexpr const char* kMetodos[] = {"get", "put", "post", "delete", "options", "head", "patch", "trace"};
  for (auto p = raiz["paths"].begin(); p != raiz["paths"].end(); ++p) {
    const json* item = leitor.resolver(&p.value());
    if (!item) {
      *err = leitor.erro();
      return false;
    }
    if (!item->is_object()) continue;
    const json* params = item->contains("parameters") ? &(*item)["parameters"] : nullptr;
    for (const char* m : kMetodos) {
      auto op = item->find(m);
      if (op == item->end() || !op->is_object()) continue;
      OperacaoApi o;
      if (!leitor.operacao(m, p.key(), *op, params, global, &o)) {
        *err = leitor.erro();
        return false;
      }
      out->Operacoes.push_back(std::move(o));
    }
  }
  return true;
}

bool LerOpenApi(const std::string& caminho, DocumentoApi* out, std::string* err) {
  std::string texto;
  // size_t{64} << 20 is 67108864 bytes, the 64 MiB bound handed to LerArquivoInteiro.
  if (!LerArquivoInteiro(caminho, &texto, err, size_t{64} << 20)) return false;
  return LerOpenApiTexto(texto, caminho, out, err);
}
