/*
 * Holds the program's message catalogues, one Messages struct of format strings per language, and
 * the pointer M through which the rest of the code reads the active one. A constant table built
 * from messages.def pairs each field's identifier with its member pointer. ChavesMensagem lists
 * that table, and NomeDaChave turns a member pointer back into the field's name, which machine
 * reports use as a stable key whatever the language. A static_assert ties the table's length to
 * the struct's size, so a field and its row cannot drift apart in count. FormatarLista fills a
 * text's %s, %d and %v placeholders, strictly in order, from strings the caller has already
 * written out.
 */
#include "i18n.h"

#include <iterator>

// The English catalogue, written with designated initializers: C++ requires these in the order
// Messages declares its fields, so a new message goes in at its field's place in both catalogues
// and also needs a row in messages.def. A field left out here is no build error; it gets its
// default member initializer, or a null pointer if it has none. Each %s, %d or %v is one argument
// taken in turn by FormatarLista, so the count and order of placeholders in a text is what its
// callers depend on; through FormatarLista, %d and %v are filled with strings too.
const Messages messagesEN = {
    // Diagnostic level labels
    .LevelError = "❌ ERROR",
    .LevelWarning = "⚠️  WARNING",
    .LevelInfo = "ℹ️  INFO",
    .LevelOK = "✅ OK",
    // Source loading
    .ErrFileNotFound = "file not found: %s",
    .WarnExtNotKovra = "file '%s' does not have .kovra extension",
    .ErrReadFile = "error reading file: %v",
    .ErrOutOfMemory = "out of memory: the source is too large for this machine",
    // Compile
    .ErrCompileAborted = "❌ Compilation aborted — fix the errors below:",
    .ErrOutputIsSource = "%s would replace the source file itself: choose another output directory (nothing was written)",
    .InfoUsingSource = "Using %s",
    .SemanticRunning = "🔍 Running semantic audit",
    .CompileSuccess = "✅ %s compiled successfully → %s/",
    .CompileStats = "📋 %d file(s) generated  │  %d table(s)  │  %d rule(s)  │  %d endpoint(s)  │  %d screen(s)  │  %d service(s)",
    .WarnReviewHeader = "⚠️  Inferences and warnings (review before generating code):",
    .AgentFileGenerated = "📄 Entry file generated: %s  (agent: %s)",
    .AgentRenameHint = "If you use a different agent, rename the entry file:",
    .AgentTableColAgent = "Agent",
    .AgentTableColFile = "Expected filename",
    .ErrAgentsList = "❌ --agents needs a comma-separated list of targets: %s, or all.",
    .ErrAgentsUnknown = "❌ Unknown target '%s' in --agents. Known targets: %s, or all.",
    .AgentsFileWritten = "📄 Agent file written: %s  (target: %s)",
    .AgentsAiderKept = "⚠️  %s was kept as it is (not written by zararudad): add to its read: list %s",
    // Check
    .CheckValidating = "Validating: %s",
    .CheckOK = "✅ No errors or warnings found.",
    .CheckErrors = "%d error(s), %d warning(s), %d info(s). Fix errors before compiling.",
    .CheckWarnings = "0 errors, %d warning(s), %d info(s). Review warnings.",
    // Machine-readable reports
    .ErrFormatUnknown = "unknown format '%s' for %s: use one of %s",
    .ErrFormatMissing = "--format needs a value for %s: use one of %s",
    .RuleLexUnrecognizedLine = "Line matches no form of the language; it is skipped.",
    // Info
    .InfoDBHeader = "Database:",
    .InfoMultitenancy = "Multitenancy: %s",
    .InfoEscopo = "Scope: %s",
    .InfoTables = "Tables (%d):",
    .InfoRules = "Business rules (%d):",
    .InfoEndpoints = "Endpoints (%d):",
    .InfoScreens = "Screens (%d):",
    .InfoServices = "Services (%d):",
    .InfoSkillsDeclared = "Declared skills (%d):",
    .InfoCodeLanguage = "Code language: %s",
    .InfoAgent = "Agent: %s",
    .InfoStack = "Stack: %s",
    // New
    .NewCreated = "✅ %s created",
    .NewNextSteps = "Next steps:",
    .NewStep1 = "1. Edit %s",
    .NewStep2 = "2. %s",
    .NewStep3 = "3. %s",
    .NewErrExists = "❌ File '%s' already exists.",
    .NewErrCreate = "❌ Error creating '%s': %v",
    // Version
    .VersionLanguage = "Language: KOVRA (Knowledge-Oriented Vocabulary for Requirements Authoring)",
    .VersionSyntax = "Syntax: hierarchical numbering (v2.0+)",
    // Command line
    .ErrNewNoName = "❌ Provide the project name. Example: zararudad new my-project",
    .ErrCompileNoFile = "❌ Provide the .kovra file to compile.",
    .ErrCheckNoFile = "❌ Provide the .kovra file to validate.",
    .ErrInfoNoFile = "❌ Provide the .kovra file.",
    .HintCompile = "Hint: use 'zararudad compile %s' to compile.",
    .ErrUnknownCmd = "❌ Unknown command: '%s'",
    .ErrUnknownOption = "❌ unknown option '%s'; did you mean '%s'?",
    .ErrUseHelp = "   Use --help to see available commands.",
    // Help lines of the command line table
    .HelpCmdNew = "zararudad new     <name>              Creates a .kovra file with all blocks",
    .HelpCmdCompile = "zararudad compile <file.kovra>        Compiles and generates module files",
    .HelpCmdCheck = "zararudad check   <file.kovra>        Validates without generating output",
    .HelpCmdInfo = "zararudad info    <file.kovra>        Displays file summary",
    .HelpCmdLsp = "zararudad lsp                         Serves the language to an editor over stdin/stdout",
    .HelpOptVersion = "zararudad --version                   Show version",
    .HelpOptHelp = "zararudad --help                      This help",
    .HelpOptOutput = "--output <dir/>       Output directory (default: ./<project-name>/)",
    .HelpOptSemantic = "--semantic            Run semantic audit via Claude API",
    .HelpOptAgents = "--agents <list>       Entry files for these agents: agents-md, claude, cursor, copilot, gemini, aider, all (compile)",
    .HelpOptFormat = "--format <format>     Report format: text, json, sarif, github (check); text, json (info)",
    .HelpOptStrict = "--strict              Fail on warnings and unrecognised lines too (check)",
    .HelpOptPtBr = "--pt-br               Show messages in Portuguese",
    .HelpCmdHelp = "zararudad help    [command]           Help on one command, with an example",
    .HelpOptStdinName = "--stdin-name <name>   The name of standard input ('-') in messages (check, info, compile)",
    .StdinName = "<stdin>",
    .ErrStdinNeedsOutput = "❌ Compiling standard input ('-') needs --output <dir>.",
    .HelpMoreHeader = "More commands and options:",
    .HelpUsageHeader = "Usage:",
    .HelpOptionsHeader = "Options:",
    .HelpExampleHeader = "Example:",
    .ErrHelpUnknown = "❌ No help for '%s': it is no command. Commands: %s",
    .ExampleNew = "zararudad new agenda",
    .ExampleCompile = "zararudad compile agenda.kovra --output dist/",
    .ExampleCheck = "zararudad check agenda.kovra --format json",
    .ExampleInfo = "zararudad info agenda.kovra",
    .ExampleLsp = "zararudad lsp",
    .ExampleHelp = "zararudad help compile",
    // Default agent label
    .AgentDefault = "claude-code (default)",
    // API key
    .AuthKeyNotFound = "🔑 Anthropic API key not found.",
    .AuthGetKeyURL = "   To get a key: https://console.anthropic.com/settings/keys",
    .AuthUseNoSem = "   To enable semantic audit: add --semantic",
    .AuthPasteKey = "   Paste your key (will not be shown): ",
    .AuthKeyPreview = "   Key received: %s",
    .AuthSavePrompt = "   Save for future use? [Y/n] ",
    .AuthSavedAt = "   ✅ Key saved at ~/%s",
    .AuthSaveFailed = "   ⚠️  Could not save: %v",
    .AuthSrcEnvLabel = "environment variable ANTHROPIC_API_KEY",
    .AuthSrcCCLabel = "Claude Code credentials (~/.claude/)",
    .AuthSrcFileLabel = "saved key (~/%s)",
    .AuthKeyLabel = "Key:",
    .AuthNoKey = "⚠️  No API key configured",
    .AuthNoKeyHint = "     Configure an API key to use --semantic.",
    .AuthHeader = "🔐 API Authentication:",
    // Semantic audit
    .SemanticNoKey = "API key not available. Configure ANTHROPIC_API_KEY to use --semantic.",
    .SemanticAuditorLabel = "Semantic audit",
    .SemanticOK = "✅ Semantic audit: no issues found.",
    .SemanticReport = "📋 SEMANTIC AUDIT REPORT",
    .SemCatGaps = "Specification Gaps",
    .SemCatContradictions = "Contradictions",
    .SemCatDeadRefs = "Dead References",
    .SemCatOrphans = "Orphan Entities",
    .SemCatCoverage = "Error Coverage Gaps",
    .SemCatSuggestions = "Suggestions",
    .SemErrNoJSON = "Auditor response does not contain valid JSON",
    .SemErrParseFmt = "Could not parse auditor report: ",
    .SemAPIStatus = "API returned status %d: %s",
    .SemAPIFormat = "unexpected response format",
    .SemAPIErrWrap = "API error: %v",
    .SemErrKeyControl = "the API key contains a control character (such as a line break); it was not sent",
    .SemErrBaseURL = "ANTHROPIC_BASE_URL must be an https:// address (plain http:// only for 127.0.0.1, localhost or [::1]); nothing was sent",
    .SemErrHTTPLoad = "could not load the HTTP library %s (install the libcurl4 package): %s",
    .SemErrHTTPInit = "could not initialise the HTTP client",
    // Skills
    .SkillsHeader = "🔧 SKILLS",
    .SkillsDeclared = "Declared (%d):",
    .SkillsSuggested = "💡 Suggestions identified in spec:",
    .SkillsTrigger = "→ trigger: %s",
    .SkillsAddHint = "Add suggested skills in 1.3. Skills if needed.",
    // Validation
    .ValErrNoProject = "Block 'Projeto' not found.",
    .ValErrNoProjectDet = "The Project block (1.) is required and must be the first block in the file.",
    .ValWarnNoName = "Project missing 'nome' field.",
    .ValWarnNoNameDet = "Add: nome: \"System Name\"",
    .ValWarnNoStack = "Project missing 'Stack' block (1.1.).",
    .ValWarnNoStackDet = "The AI will need to infer all technologies.",
    .ValInfoNoFrontend = "Stack missing 'frontend' declaration.",
    .ValInfoNoFrontendDet = "The AI will choose the technology.",
    .ValInfoNoBackend = "Stack missing 'backend' declaration.",
    .ValInfoNoBackendDet = "The AI will choose the technology.",
    .ValInfoNoDB = "Stack missing 'banco' (database) declaration.",
    .ValInfoNoDBDet = "The AI will choose the database.",
    .ValWarnNoScope = "Table '%s' has no declared scope in hybrid mode.",
    .ValWarnNoScopeDet = "With escopo: hibrido, declare in instrucoes whether the table is 'global' or 'por-tenant'.",
    .ValWarnNoCampos = "Table '%s' has no fields or instrucoes.",
    .ValWarnNoCamposDet = "Declare fields or use 'estrutura: recomendar' with instrucoes.",
    .ValInfoNoPK = "Table '%s' has no declared primary key field.",
    .ValInfoNoPKDet = "The AI will infer an automatic 'id' field.",
    .ValWarnBadRel = "Table '%s': relationship points to undeclared table '%s'.",
    .ValWarnBadRelDet = "Check the destination table name.",
    .ValWarnRuleNoCtx = "Rule '%s' missing 'contexto'.",
    .ValWarnRuleNoCtxDet = "Specify the situation where this rule applies.",
    .ValWarnRuleNoCond = "Rule '%s' missing 'condicao'.",
    .ValWarnRuleNoCondDet = "Specify when the rule is triggered.",
    .ValWarnRuleNoAction = "Rule '%s' missing 'acao'.",
    .ValWarnRuleNoActionDet = "Specify what happens when the rule fires.",
    .ValWarnEpNoRoute = "Endpoint '%s' missing 'rota'.",
    .ValWarnEpNoRouteDet = "The AI will need to infer the HTTP method and path.",
    .ValErrEpDeadRule = "Endpoint '%s' references undeclared rule '%s'.",
    .ValErrEpDeadRuleDet = "Declare the rule in 3. Regras de Negócio or fix the name.",
    .ValInfoEpNo404 = "Endpoint '%s' uses an ID parameter but does not declare a 404 response.",
    .ValInfoEpNo404Det = "Add '404: Resource not found' in Responses.",
    .ValInfoEpNo400 = "Endpoint '%s' (POST with fields) has no 400 response.",
    .ValInfoEpNo400Det = "Add '400: Invalid data' to indicate validation failures.",
    .ValInfoScreenNoRoute = "Screen '%s' missing 'rota'.",
    .ValInfoScreenNoRouteDet = "The AI will infer or ask about the route.",
    .ValInfoScreenNoLayout = "Screen '%s' has no layout, wireframes or instrucoes.",
    .ValInfoScreenNoLayoutDet = "Layout will be fully delegated to the AI.",
    .ValWarnSvcNoFreq = "Service '%s' missing 'periodicidade'.",
    .ValWarnSvcNoFreqDet = "Specify how often the service should run.",
    .ValWarnSvcNoInst = "Service '%s' has no instrucoes.",
    .ValWarnSvcNoInstDet = "Describe what the service should do.",
    .ValWarnSvcDeadRule = "Service '%s' references undeclared rule '%s'.",
    .ValAllOK = "File validated with no errors or warnings.",
    // Template of `new`
    .TplHeaderLine1 = "// %s.kovra — generated by zararudad new",
    .TplHeaderLine2 = "// Edit this file and run: zararudad compile %s.kovra",
    .TplSection1 = "// 1. PROJECT (required)",
    .TplSection2 = "// 2. DATABASE",
    .TplSection3 = "// 3. BUSINESS RULES",
    .TplSection4 = "// 4. ENDPOINTS",
    .TplSection5 = "// 5. SCREENS",
    .TplSection6 = "// 6. SECURITY (optional)",
    .TplSection7 = "// 7. SERVICES (optional)",
    .TplDescHint = "Describe the purpose of this system in one line",
    .TplConvHint = "// - All services must have the Service suffix",
    .TplTableHint = "Describe what this table should contain",
    .TplRuleCtxHint = "In which operation this rule applies",
    .TplRuleCondHint = "When exactly it triggers",
    .TplRuleActionHint = "What should happen",
    .TplFieldName = "field1",
    .Tpl201Desc = "Resource created successfully",
    .Tpl400Desc = "Invalid data",
    .TplScreenHint = "Describe what this screen should do",
    .TplScreenRoute = "/screen-path",
    .TplSecAccess = "users need to create an account with login and password",
    .TplSecHint = "Login must be protected against automated attempts",
    .TplServiceHint = "Describe what the service should do",
    // Language server
    .LspErrParse = "parse error: the message is not valid JSON",
    .LspErrHeader = "malformed message header: skipped up to the next Content-Length",
    .LspErrTooLarge = "a message of %d bytes exceeds the limit of %d bytes: skipped",
    .LspErrInvalidRequest = "invalid JSON-RPC request",
    .LspErrNotInitialized = "the server is not initialized: send initialize first",
    .LspErrAlreadyInitialized = "the server is already initialized",
    .LspErrShutdown = "the server is shutting down: only exit is accepted",
    .LspErrMethodNotFound = "method not found: %s",
    .LspErrInvalidParams = "invalid params for %s",
    .LspErrInternal = "internal error while handling %s",
    .LspHoverTable = "Table %s",
    .LspHoverNoFields = "No fields declared.",
    .LspHoverDefault = "default %s",
    .LspHoverRule = "Rule %s",
    .LspHoverContext = "Context",
    .LspHoverCondition = "Condition",
    .LspHoverAction = "Action",
    .LevelNote = "📝 NOTE",
    .HelpOptLint = "--lint                Show notes on what was ignored or guessed (check, compile)",
    .LintSummary = "%d note(s) and %d more warning(s) on what the compiler ignored or guessed.",
    .SugDidYouMean = "Did you mean '%s'?",
    .NoteUnknownHeading = "Heading '%s' is not recognised here; %d line(s) under it are ignored.",
    .NoteLineIgnored = "Line has no place here; it is ignored.",
    .NoteUnknownKey = "Key '%s' means nothing here; the line is ignored.",
    .NoteUnknownAgent = "Agent '%s' is not known; the entry file of the default agent is written instead.",
    .NoteUnknownModifier = "Modifier '%s' is not known; it is kept as written.",
    .NoteUnknownMethod = "'%s' is no HTTP method.",
    .NoteAuthNotRequired = "Authentication '%s' is read as not required.",
    .NoteUnbalancedType = "Type '%s' has unbalanced parentheses.",
    .WarnDuplicateName = "'%s' is declared again; the first declaration is on line %d.",
    .WarnRelFieldUndeclared = "Table '%s' declares no field '%s'.",
    .LspFixReplace = "Replace with '%s'",
    .ErrPathIsFile = "'%s' is a file, but writing '%s' needs a directory there (another agent's entry file). Move or delete it, then compile again.",
    .ErrPathIsDir = "'%s' is a directory, but the compile writes a file there (another agent's entry files). Move or delete it, then compile again.",
    .ErrEntryFileRefused = "%s:%d: %s. Fix the file, then compile again (nothing was written).",
    .ErrEntryFileTooLarge = "%s is larger than %d MiB, too large to merge the generated block into. Move it aside, then compile again (nothing was written).",
    .MarkBeginAgain = "a second %s: the file may hold one generated block",
    .MarkBeginUnclosed = "%s has no %s after it",
    .MarkEndAlone = "%s without a %s before it",
    .MarkNoNotice = "the line after %s is not the generated notice, so the block is not zararudad's",
    .MarkFenceOpen = "a code fence opened here is never closed, so the generated block would land inside it",
    .MarkWideText = "UTF-16 or UTF-32 text (a byte-order mark); save it as UTF-8",
    .MarkNulByte = "a NUL byte; this is not a text file",
    .WarnEntryKept = "⚠️  %s was not written by zararudad: it is kept as %s",
    .AgentsLinkKept = "🔗 %s → %s kept as a link (its target is written by this compile)",
    .HelpCmdMcp = "zararudad mcp     [path]              Answers coding agents' questions over stdin/stdout (MCP)",
    .ExampleMcp = "zararudad mcp specs/",
    .McpErrTooDeep = "the message nests deeper than %d levels",
    .McpErrUnknownTool = "unknown tool: %s",
    .McpErrArgMissing = "missing argument '%s'",
    .McpErrArgUnknown = "unknown argument '%s'",
    .McpErrArgType = "argument '%s' must be %s",
    .McpErrArgEnum = "argument '%s' must be one of: %s",
    .McpErrNoSources = "no .kovra source under %s",
    .McpErrWhichSource = "%d sources: name one in 'source' (%s)",
    .McpErrNoSource = "no source named '%s'",
    .McpErrNotFound = "no %s named '%s' in %s",
    .McpErrNotFoundAny = "no %s named '%s' in any source",
    .McpNearest = "nearest: %s",
    .McpErrNoModule = "%s has no module '%s'; its modules: %s",
    .McpErrResourceNotFound = "resource not found: %s",
    .McpErrCursor = "invalid cursor: %s",
    .McpLogCut = "zararudad mcp: the search of %s stopped at its bounds (%d levels, %d entries, %d sources); name deeper sources in a narrower directory",
};

// The Portuguese catalogue sets the same fields in the same order. Arguments fill placeholders by
// position, so each text must keep its English counterpart's placeholders in the same order, or
// the values land in the wrong places. For example, NoteUnknownHeading has '%s' then %d in both
// languages, ErrUnknownOption has two %s, and McpLogCut has one %s followed by three %d. A few
// texts, such as StdinName and ExampleLsp, are the same in both languages because they name things
// the user types or sees literally.
const Messages messagesPT = {
    // Diagnostic level labels
    .LevelError = "❌ ERRO",
    .LevelWarning = "⚠️  AVISO",
    .LevelInfo = "ℹ️  INFO",
    .LevelOK = "✅ OK",
    // Source loading
    .ErrFileNotFound = "arquivo não encontrado: %s",
    .WarnExtNotKovra = "O arquivo '%s' não tem extensão .kovra",
    .ErrReadFile = "erro ao ler o arquivo: %v",
    .ErrOutOfMemory = "memória insuficiente: o fonte é grande demais para esta máquina",
    // Compile
    .ErrCompileAborted = "❌ Compilação abortada — corrija os erros abaixo:",
    .ErrOutputIsSource = "%s substituiria o próprio arquivo-fonte: escolha outra pasta de saída (nada foi gravado)",
    .InfoUsingSource = "Usando %s",
    .SemanticRunning = "🔍 Executando auditoria semântica",
    .CompileSuccess = "✅ %s compilado com sucesso → %s/",
    .CompileStats = "📋 %d arquivo(s) gerado(s)  │  %d tabela(s)  │  %d regra(s)  │  %d endpoint(s)  │  %d tela(s)  │  %d serviço(s)",
    .WarnReviewHeader = "⚠️  Inferências e avisos (revise antes de gerar código):",
    .AgentFileGenerated = "📄 Arquivo de entrada gerado: %s  (agente: %s)",
    .AgentRenameHint = "Se você usar outro agente, renomeie o arquivo de entrada:",
    .AgentTableColAgent = "Agente",
    .AgentTableColFile = "Nome esperado",
    .ErrAgentsList = "❌ --agents pede uma lista de alvos separados por vírgula: %s, ou all.",
    .ErrAgentsUnknown = "❌ Alvo desconhecido em --agents: '%s'. Alvos conhecidos: %s, ou all.",
    .AgentsFileWritten = "📄 Arquivo do agente gravado: %s  (alvo: %s)",
    .AgentsAiderKept = "⚠️  %s foi mantido como está (não foi gerado pelo zararudad): acrescente à sua lista read: %s",
    // Check
    .CheckValidating = "Validando: %s",
    .CheckOK = "✅ Nenhum erro ou aviso encontrado.",
    .CheckErrors = "%d erro(s), %d aviso(s), %d info(s). Corrija os erros antes de compilar.",
    .CheckWarnings = "0 erros, %d aviso(s), %d info(s). Revise os avisos.",
    // Machine-readable reports
    .ErrFormatUnknown = "formato '%s' desconhecido para %s: use um de %s",
    .ErrFormatMissing = "--format precisa de um valor para %s: use um de %s",
    .RuleLexUnrecognizedLine = "Linha que não segue nenhuma forma da linguagem; é ignorada.",
    // Info
    .InfoDBHeader = "Banco de dados:",
    .InfoMultitenancy = "Multitenancy: %s",
    .InfoEscopo = "Escopo: %s",
    .InfoTables = "Tabelas (%d):",
    .InfoRules = "Regras de negócio (%d):",
    .InfoEndpoints = "Endpoints (%d):",
    .InfoScreens = "Telas (%d):",
    .InfoServices = "Serviços (%d):",
    .InfoSkillsDeclared = "Skills declaradas (%d):",
    .InfoCodeLanguage = "Idioma do código: %s",
    .InfoAgent = "Agente: %s",
    .InfoStack = "Stack: %s",
    // New
    .NewCreated = "✅ %s criado",
    .NewNextSteps = "Próximos passos:",
    .NewStep1 = "1. Edite %s",
    .NewStep2 = "2. %s",
    .NewStep3 = "3. %s",
    .NewErrExists = "❌ Arquivo '%s' já existe.",
    .NewErrCreate = "❌ Erro ao criar '%s': %v",
    // Version
    .VersionLanguage = "Linguagem: KOVRA (Knowledge-Oriented Vocabulary for Requirements Authoring)",
    .VersionSyntax = "Sintaxe: numeração hierárquica (v2.0+)",
    // Command line
    .ErrNewNoName = "❌ Informe o nome do projeto. Exemplo: zararudad new meu-projeto",
    .ErrCompileNoFile = "❌ Informe o arquivo .kovra para compilar.",
    .ErrCheckNoFile = "❌ Informe o arquivo .kovra para validar.",
    .ErrInfoNoFile = "❌ Informe o arquivo .kovra.",
    .HintCompile = "Dica: use 'zararudad compile %s' para compilar.",
    .ErrUnknownCmd = "❌ Comando desconhecido: '%s'",
    .ErrUnknownOption = "❌ opção desconhecida '%s'; você quis dizer '%s'?",
    .ErrUseHelp = "   Use --help para ver os comandos disponíveis.",
    // Help lines of the command line table
    .HelpCmdNew = "zararudad new     <nome>             Cria arquivo .kovra com todos os blocos",
    .HelpCmdCompile = "zararudad compile <arquivo.kovra>    Compila e gera arquivos por módulo",
    .HelpCmdCheck = "zararudad check   <arquivo.kovra>    Valida sem gerar nada",
    .HelpCmdInfo = "zararudad info    <arquivo.kovra>    Exibe resumo do arquivo",
    .HelpCmdLsp = "zararudad lsp                        Serve a linguagem a um editor por stdin/stdout",
    .HelpOptVersion = "zararudad --version                  Exibe a versão",
    .HelpOptHelp = "zararudad --help                     Esta ajuda",
    .HelpOptOutput = "--output <pasta/>     Pasta de saída (padrão: ./<nome-do-projeto>/)",
    .HelpOptSemantic = "--semantic            Executa auditoria semântica via API do Claude",
    .HelpOptAgents = "--agents <lista>      Arquivos de entrada destes agentes: agents-md, claude, cursor, copilot, gemini, aider, all (compile)",
    .HelpOptFormat = "--format <formato>    Formato do relatório: text, json, sarif, github (check); text, json (info)",
    .HelpOptStrict = "--strict              Falha também com avisos e linhas não reconhecidas (check)",
    .HelpOptPtBr = "--pt-br               Exibe mensagens em português",
    .HelpCmdHelp = "zararudad help    [comando]          Ajuda sobre um comando, com um exemplo",
    .HelpOptStdinName = "--stdin-name <nome>   O nome da entrada padrão ('-') nas mensagens (check, info, compile)",
    .StdinName = "<stdin>",
    .ErrStdinNeedsOutput = "❌ Compilar a entrada padrão ('-') exige --output <pasta>.",
    .HelpMoreHeader = "Mais comandos e opções:",
    .HelpUsageHeader = "Uso:",
    .HelpOptionsHeader = "Opções:",
    .HelpExampleHeader = "Exemplo:",
    .ErrHelpUnknown = "❌ Sem ajuda para '%s': não é um comando. Comandos: %s",
    .ExampleNew = "zararudad novo agenda",
    .ExampleCompile = "zararudad compilar agenda.kovra --output dist/",
    .ExampleCheck = "zararudad validar agenda.kovra --format json",
    .ExampleInfo = "zararudad info agenda.kovra",
    .ExampleLsp = "zararudad lsp",
    .ExampleHelp = "zararudad ajuda compile",
    // Default agent label
    .AgentDefault = "claude-code (padrão)",
    // API key
    .AuthKeyNotFound = "🔑 Chave da API Anthropic não encontrada.",
    .AuthGetKeyURL = "   Para obter uma chave: https://console.anthropic.com/settings/keys",
    .AuthUseNoSem = "   Para habilitar o auditor semântico: adicione --semantic",
    .AuthPasteKey = "   Cole sua chave (não será exibida): ",
    .AuthKeyPreview = "   Chave recebida: %s",
    .AuthSavePrompt = "   Salvar para uso futuro? [S/n] ",
    .AuthSavedAt = "   ✅ Chave salva em ~/%s",
    .AuthSaveFailed = "   ⚠️  Não foi possível salvar: %v",
    .AuthSrcEnvLabel = "variável de ambiente ANTHROPIC_API_KEY",
    .AuthSrcCCLabel = "credenciais do Claude Code (~/.claude/)",
    .AuthSrcFileLabel = "chave salva (~/%s)",
    .AuthKeyLabel = "Chave:",
    .AuthNoKey = "⚠️  Nenhuma chave configurada",
    .AuthNoKeyHint = "     Configure uma chave de API para usar --semantic.",
    .AuthHeader = "🔐 Autenticação da API:",
    // Semantic audit
    .SemanticNoKey = "Chave da API não disponível. Configure ANTHROPIC_API_KEY para usar --semantic.",
    .SemanticAuditorLabel = "Auditor semântico",
    .SemanticOK = "✅ Auditoria semântica: nenhum problema encontrado.",
    .SemanticReport = "📋 RELATÓRIO DO AUDITOR SEMÂNTICO",
    .SemCatGaps = "Gaps de especificação",
    .SemCatContradictions = "Contradições",
    .SemCatDeadRefs = "Referências mortas",
    .SemCatOrphans = "Entidades órfãs",
    .SemCatCoverage = "Buracos de cobertura de erros",
    .SemCatSuggestions = "Sugestões",
    .SemErrNoJSON = "Resposta do auditor não contém JSON válido",
    .SemErrParseFmt = "Não foi possível parsear o relatório: ",
    .SemAPIStatus = "API retornou status %d: %s",
    .SemAPIFormat = "formato de resposta inesperado",
    .SemAPIErrWrap = "Erro na API: %v",
    .SemErrKeyControl = "a chave da API contém um caractere de controle (como uma quebra de linha); ela não foi enviada",
    .SemErrBaseURL = "ANTHROPIC_BASE_URL deve ser um endereço https:// (http:// simples só para 127.0.0.1, localhost ou [::1]); nada foi enviado",
    .SemErrHTTPLoad = "não foi possível carregar a biblioteca HTTP %s (instale o pacote libcurl4): %s",
    .SemErrHTTPInit = "não foi possível iniciar o cliente HTTP",
    // Skills
    .SkillsHeader = "🔧 SKILLS",
    .SkillsDeclared = "Declaradas (%d):",
    .SkillsSuggested = "💡 Sugestões identificadas na spec:",
    .SkillsTrigger = "→ gatilho: %s",
    .SkillsAddHint = "Adicione skills sugeridas em 1.3. Skills se necessário.",
    // Validation
    .ValErrNoProject = "Bloco 'Projeto' não encontrado.",
    .ValErrNoProjectDet = "O bloco Projeto (1.) é obrigatório e deve ser o primeiro bloco do arquivo.",
    .ValWarnNoName = "Projeto sem campo 'nome'.",
    .ValWarnNoNameDet = "Adicione: nome: \"Nome do Sistema\"",
    .ValWarnNoStack = "Projeto sem bloco 'Stack' (1.1.).",
    .ValWarnNoStackDet = "A IA precisará inferir todas as tecnologias.",
    .ValInfoNoFrontend = "Stack sem 'frontend' declarado.",
    .ValInfoNoFrontendDet = "A IA escolherá a tecnologia.",
    .ValInfoNoBackend = "Stack sem 'backend' declarado.",
    .ValInfoNoBackendDet = "A IA escolherá a tecnologia.",
    .ValInfoNoDB = "Stack sem 'banco' declarado.",
    .ValInfoNoDBDet = "A IA escolherá o banco de dados.",
    .ValWarnNoScope = "Tabela '%s' sem escopo declarado em modo híbrido.",
    .ValWarnNoScopeDet = "Com escopo: hibrido, declare em instrucoes se a tabela é 'global' ou 'por-tenant'.",
    .ValWarnNoCampos = "Tabela '%s' sem campos nem instrucoes.",
    .ValWarnNoCamposDet = "Declare campos ou use 'estrutura: recomendar' com instrucoes.",
    .ValInfoNoPK = "Tabela '%s' sem campo chave-primaria declarado.",
    .ValInfoNoPKDet = "A IA inferirá um campo 'id' automático.",
    .ValWarnBadRel = "Tabela '%s': relacionamento aponta para '%s' não declarada.",
    .ValWarnBadRelDet = "Verifique o nome da tabela de destino.",
    .ValWarnRuleNoCtx = "Regra '%s' sem 'contexto'.",
    .ValWarnRuleNoCtxDet = "Informe em qual situação esta regra se aplica.",
    .ValWarnRuleNoCond = "Regra '%s' sem 'condicao'.",
    .ValWarnRuleNoCondDet = "Informe quando a regra é disparada.",
    .ValWarnRuleNoAction = "Regra '%s' sem 'acao'.",
    .ValWarnRuleNoActionDet = "Informe o que acontece quando a regra dispara.",
    .ValWarnEpNoRoute = "Endpoint '%s' sem 'rota'.",
    .ValWarnEpNoRouteDet = "A IA precisará inferir o método HTTP e o caminho.",
    .ValErrEpDeadRule = "Endpoint '%s' referencia regra '%s' não declarada.",
    .ValErrEpDeadRuleDet = "Declare a regra em 3. Regras de Negócio ou corrija o nome.",
    .ValInfoEpNo404 = "Endpoint '%s' busca por ID mas não declara resposta 404.",
    .ValInfoEpNo404Det = "Adicione '404: Recurso não encontrado' em Respostas.",
    .ValInfoEpNo400 = "Endpoint '%s' (POST com campos) sem resposta 400.",
    .ValInfoEpNo400Det = "Adicione '400: Dados inválidos' para indicar falhas de validação.",
    .ValInfoScreenNoRoute = "Tela '%s' sem 'rota'.",
    .ValInfoScreenNoRouteDet = "A IA inferirá ou perguntará sobre a rota.",
    .ValInfoScreenNoLayout = "Tela '%s' sem layout, wireframes ou instrucoes.",
    .ValInfoScreenNoLayoutDet = "O layout será completamente delegado à IA.",
    .ValWarnSvcNoFreq = "Serviço '%s' sem 'periodicidade'.",
    .ValWarnSvcNoFreqDet = "Informe com que frequência o serviço deve executar.",
    .ValWarnSvcNoInst = "Serviço '%s' sem instrucoes.",
    .ValWarnSvcNoInstDet = "Descreva o que o serviço deve fazer.",
    .ValWarnSvcDeadRule = "Serviço '%s' referencia regra '%s' não declarada.",
    .ValAllOK = "Arquivo validado sem erros ou avisos.",
    // Template of `new`
    .TplHeaderLine1 = "// %s.kovra — gerado pelo zararudad new",
    .TplHeaderLine2 = "// Edite este arquivo e execute: zararudad compile %s.kovra",
    .TplSection1 = "// 1. PROJETO (obrigatório)",
    .TplSection2 = "// 2. BANCO DE DADOS",
    .TplSection3 = "// 3. REGRAS DE NEGÓCIO",
    .TplSection4 = "// 4. ENDPOINTS",
    .TplSection5 = "// 5. TELAS",
    .TplSection6 = "// 6. SEGURANÇA (opcional)",
    .TplSection7 = "// 7. SERVIÇOS (opcional)",
    .TplDescHint = "Descreva aqui o propósito do sistema em uma linha",
    .TplConvHint = "// - Todos os serviços devem ter sufixo Service",
    .TplTableHint = "Descreva aqui o que esta tabela deve conter",
    .TplRuleCtxHint = "Em qual operação esta regra se aplica",
    .TplRuleCondHint = "Quando exatamente ela dispara",
    .TplRuleActionHint = "O que deve acontecer",
    .TplFieldName = "campo1",
    .Tpl201Desc = "Recurso criado com sucesso",
    .Tpl400Desc = "Dados inválidos",
    .TplScreenHint = "Descreva aqui o que esta tela deve fazer",
    .TplScreenRoute = "/caminho-da-tela",
    .TplSecAccess = "usuários precisam criar conta com login e senha",
    .TplSecHint = "Login deve ser protegido contra tentativas automáticas",
    .TplServiceHint = "Descreva o que o serviço deve fazer",
    // Language server
    .LspErrParse = "erro de análise: a mensagem não é um JSON válido",
    .LspErrHeader = "cabeçalho de mensagem malformado: ignorado até o próximo Content-Length",
    .LspErrTooLarge = "uma mensagem de %d bytes excede o limite de %d bytes: ignorada",
    .LspErrInvalidRequest = "requisição JSON-RPC inválida",
    .LspErrNotInitialized = "o servidor não foi inicializado: envie initialize antes",
    .LspErrAlreadyInitialized = "o servidor já foi inicializado",
    .LspErrShutdown = "o servidor está encerrando: só exit é aceito",
    .LspErrMethodNotFound = "método não encontrado: %s",
    .LspErrInvalidParams = "parâmetros inválidos para %s",
    .LspErrInternal = "erro interno ao tratar %s",
    .LspHoverTable = "Tabela %s",
    .LspHoverNoFields = "Nenhum campo declarado.",
    .LspHoverDefault = "padrão %s",
    .LspHoverRule = "Regra %s",
    .LspHoverContext = "Contexto",
    .LspHoverCondition = "Condição",
    .LspHoverAction = "Ação",
    .LevelNote = "📝 NOTA",
    .HelpOptLint = "--lint                Mostra notas sobre o que foi ignorado ou suposto (check, compile)",
    .LintSummary = "%d nota(s) e mais %d aviso(s) sobre o que o compilador ignorou ou supôs.",
    .SugDidYouMean = "Você quis dizer '%s'?",
    .NoteUnknownHeading = "O título '%s' não é reconhecido aqui; %d linha(s) sob ele são ignoradas.",
    .NoteLineIgnored = "A linha não tem lugar aqui; é ignorada.",
    .NoteUnknownKey = "A chave '%s' não significa nada aqui; a linha é ignorada.",
    .NoteUnknownAgent = "O agente '%s' não é conhecido; o arquivo de entrada do agente padrão é escrito no lugar.",
    .NoteUnknownModifier = "O modificador '%s' não é conhecido; fica como escrito.",
    .NoteUnknownMethod = "'%s' não é um método HTTP.",
    .NoteAuthNotRequired = "A autenticação '%s' é lida como não requerida.",
    .NoteUnbalancedType = "O tipo '%s' tem parênteses desbalanceados.",
    .WarnDuplicateName = "'%s' é declarado de novo; a primeira declaração está na linha %d.",
    .WarnRelFieldUndeclared = "A tabela '%s' não declara o campo '%s'.",
    .LspFixReplace = "Trocar por '%s'",
    .ErrPathIsFile = "'%s' é um arquivo, mas escrever '%s' precisa de uma pasta ali (o arquivo de entrada de outro agente). Mova-o ou apague-o e compile de novo.",
    .ErrPathIsDir = "'%s' é uma pasta, mas a compilação escreve um arquivo ali (os arquivos de entrada de outro agente). Mova-a ou apague-a e compile de novo.",
    .ErrEntryFileRefused = "%s:%d: %s. Corrija o arquivo e compile de novo (nada foi gravado).",
    .ErrEntryFileTooLarge = "%s tem mais de %d MiB, grande demais para mesclar o bloco gerado. Tire-o do lugar e compile de novo (nada foi gravado).",
    .MarkBeginAgain = "um segundo %s: o arquivo pode ter um só bloco gerado",
    .MarkBeginUnclosed = "%s sem um %s depois",
    .MarkEndAlone = "%s sem um %s antes",
    .MarkNoNotice = "a linha depois de %s não é o aviso de geração, então o bloco não é do zararudad",
    .MarkFenceOpen = "um bloco de código aberto aqui nunca é fechado, e o bloco gerado ficaria dentro dele",
    .MarkWideText = "texto UTF-16 ou UTF-32 (marca de ordem de bytes); salve-o como UTF-8",
    .MarkNulByte = "um byte NUL; este não é um arquivo de texto",
    .WarnEntryKept = "⚠️  %s não foi escrito pelo zararudad: fica guardado como %s",
    .AgentsLinkKept = "🔗 %s → %s mantido como link (o alvo é escrito por esta compilação)",
    .HelpCmdMcp = "zararudad mcp     [caminho]          Responde a agentes de código por stdin/stdout (MCP)",
    .ExampleMcp = "zararudad mcp specs/",
    .McpErrTooDeep = "a mensagem tem mais de %d níveis de aninhamento",
    .McpErrUnknownTool = "ferramenta desconhecida: %s",
    .McpErrArgMissing = "falta o argumento '%s'",
    .McpErrArgUnknown = "argumento desconhecido '%s'",
    .McpErrArgType = "o argumento '%s' deve ser %s",
    .McpErrArgEnum = "o argumento '%s' deve ser um de: %s",
    .McpErrNoSources = "nenhuma fonte .kovra em %s",
    .McpErrWhichSource = "%d fontes: indique uma em 'source' (%s)",
    .McpErrNoSource = "nenhuma fonte chamada '%s'",
    .McpErrNotFound = "nenhum(a) %s chamado(a) '%s' em %s",
    .McpErrNotFoundAny = "nenhum(a) %s chamado(a) '%s' em nenhuma fonte",
    .McpNearest = "mais próximos: %s",
    .McpErrNoModule = "%s não tem o módulo '%s'; seus módulos: %s",
    .McpErrResourceNotFound = "recurso não encontrado: %s",
    .McpErrCursor = "cursor inválido: %s",
    .McpLogCut = "zararudad mcp: a busca em %s parou nos seus limites (%d níveis, %d entradas, %d fontes); indique fontes mais fundas numa pasta mais estreita",
};

// One help page written as adjacent string literals, which the compiler joins into a single
// constant. It has two %s placeholders on its title line, one right after "v" and one after the
// dash, filled in that order by whatever formats it. There is no other placeholder and no literal
// percent sign, so both arguments always land on that line.
const char* const helpTextEN =
    "\n"
    "  KOVRA Compiler v%s — %s\n"
    "\n"
    "  Usage:\n"
    "    zararudad new     <name>              Creates a .kovra file with all blocks\n"
    "    zararudad compile <file.kovra>        Compiles and generates module files\n"
    "    zararudad check   <file.kovra>        Validates without generating output\n"
    "    zararudad info    <file.kovra>        Displays file summary\n"
    "    zararudad --version                   Show version\n"
    "    zararudad --help                      This help\n"
    "\n"
    "  Compile options:\n"
    "    --output <dir/>       Output directory (default: ./<project-name>/)\n"
    "    --semantic            Run semantic audit via Claude API\n"
    "\n"
    "  Global option:\n"
    "    --pt-br               Show messages in Portuguese\n"
    "\n"
    "  Examples:\n"
    "    zararudad new agenda\n"
    "    zararudad compile agenda.kovra\n"
    "    zararudad compile agenda.kovra --output dist/\n"
    "    zararudad compile agenda.kovra --semantic\n"
    "    zararudad check agenda.kovra\n"
    "    zararudad info agenda.kovra\n"
    ;
// The Portuguese page keeps the same layout and its two %s in the same place on the title line, so
// the same two arguments fill it whichever page is chosen.
const char* const helpTextPT =
    "\n"
    "  KOVRA Compiler v%s — %s\n"
    "\n"
    "  Uso:\n"
    "    zararudad new     <nome>             Cria arquivo .kovra com todos os blocos\n"
    "    zararudad compile <arquivo.kovra>    Compila e gera arquivos por módulo\n"
    "    zararudad check   <arquivo.kovra>    Valida sem gerar nada\n"
    "    zararudad info    <arquivo.kovra>    Exibe resumo do arquivo\n"
    "    zararudad --version                  Exibe a versão\n"
    "    zararudad --help                     Esta ajuda\n"
    "\n"
    "  Opções do compile:\n"
    "    --output <pasta/>     Pasta de saída (padrão: ./<nome-do-projeto>/)\n"
    "    --semantic            Executa auditoria semântica via API do Claude\n"
    "\n"
    "  Opção global:\n"
    "    --pt-br               Exibe mensagens em português\n"
    "\n"
    "  Exemplos:\n"
    "    zararudad new agenda\n"
    "    zararudad compile agenda.kovra\n"
    "    zararudad compile agenda.kovra --output dist/\n"
    "    zararudad compile agenda.kovra --semantic\n"
    "    zararudad check agenda.kovra\n"
    "    zararudad info agenda.kovra\n"
    ;

// The active catalogue, English until something assigns another. Code that reads M->Field follows
// whatever catalogue M points at when it reads, so changing the pointer changes every later
// message at once. Both catalogues hold string literals with static storage, so a const char*
// taken before a change of language stays valid after it.
const Messages* M = &messagesEN;

namespace {
// An X-macro: each MSG(name) row of messages.def expands here to {"name", &Messages::name}. The
// #chave stringizes the identifier itself, so MSG(ErrFileNotFound) becomes {"ErrFileNotFound",
// &Messages::ErrFileNotFound}. A row naming no field of Messages fails to compile. Being
// constexpr, the table is fixed at build time and needs no start-up work before its first use.
constexpr ChaveMensagem kChavesMensagem[] = {
#define MSG(chave) {#chave, &Messages::chave},
#include "messages.def"
#undef MSG
};
// Every row holds a const char* Messages::*, so with N rows the left side is N pointer sizes; on a
// 64-bit target, 8 bytes per row. A field of that type added to Messages without a row raises
// sizeof(Messages) by one pointer and stops the build here.
static_assert(std::size(kChavesMensagem) * sizeof(const char*) == sizeof(Messages),
              "every field of Messages is a row of messages.def");
}  // namespace

// A view over the constant table in messages.def order, with no copy; the table lives for the
// whole program, so the span never dangles.
std::span<const ChaveMensagem> ChavesMensagem() { return kChavesMensagem; }

// The inverse of the table: from a member pointer, such as the one LerArquivoNaRevisao stores in
// *chave, it returns that field's identifier for the machine reports. The view points into a
// stringized literal, so it stays valid for the life of the program.
std::string_view NomeDaChave(const char* Messages::*campo) {
  // A linear scan comparing member pointers, one step per row until a match. Each field has one
  // row, so the first match is the only one.
  for (const ChaveMensagem& c : kChavesMensagem)
    if (c.campo == campo) return c.nome;
  // Empty when no row holds campo, for instance a null member pointer, which compares unequal to
  // every real one; a caller can test empty() to tell "no key" from a name.
  return {};
}

std::string FormatarLista(std::string_view formato,
                          const std::vector<std::string>& args) {
  // The result is built fresh and returned by value; formato is read once, front to back.
  std::string out;
  // The text's own length plus 32 bytes is a guess at the room the arguments need; a longer result
  // simply grows as it is appended.
  out.reserve(formato.size() + 32);
  // The index of the next unused argument. It only ever goes up, so each argument fills at most
  // one placeholder, in order.
  size_t proximo = 0;
  // The loop works byte by byte. A UTF-8 multi-byte character has every byte at 0x80 or above, so
  // none is ever '%' and characters such as "→" or "ç" pass through unchanged.
  for (size_t i = 0; i < formato.size(); ++i) {
    char c = formato[i];
    // A '%' counts only when a byte follows it and an argument is left. A trailing '%' is copied
    // as it is. Once the arguments run out, the rest of the placeholders stay as written: "%d of
    // %d" with {"3"} gives "3 of %d".
    if (c == '%' && i + 1 < formato.size() && proximo < args.size()) {
      // The byte after '%'; the size test in the condition above guarantees it exists.
      char v = formato[i + 1];
      // Only s, d and v count; "%x" is copied unchanged. "%%" is no escape. In "100%%s" with
      // {"x"}, the first '%' is followed by '%', so it is copied; the second '%' is followed by
      // 's', so it takes the argument, giving "100%x".
      if (v == 's' || v == 'd' || v == 'v') {
        // The argument goes in as it is and is never scanned again, so an argument that itself
        // holds "%s", such as a file name, stays literal in the result.
        out += args[proximo++];
        // This skips the verb letter; together with the loop's own ++i, the placeholder's two
        // bytes are consumed.
        ++i;
        continue;
      }
    }
    // Any other byte, including a '%' that did not form a placeholder, is copied unchanged.
    out += c;
  }
  // Arguments beyond the last placeholder are dropped without notice: "2. %s" with two arguments
  // uses only the first.
  return out;
}
