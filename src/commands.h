// The commands. Each takes the whole command line and returns the exit code.
#pragma once

#include "options.h"

// Writes a skeleton source named after `op.arquivo` in the current directory.
int cmdNew(const Options& op);
// Checks `op.arquivo` and writes its modules. With --agents, the entry files
// are those of the listed targets instead of the one of the source's agent.
int cmdCompile(const Options& op);
// Checks `op.arquivo` and reports in --format; 1 also when the report could
// not be written whole.
int cmdCheck(const Options& op);
// Summarises `op.arquivo` in --format; 1 also when the summary could not be
// written whole.
int cmdInfo(const Options& op);
// Serves the Language Server Protocol on standard input and output until
// exit; 0 only when the client asked for shutdown first.
int cmdLsp(const Options& op);
// Serves the Model Context Protocol on standard input and output for the
// sources of `op.arquivo` (a file or a directory; the current directory when
// empty) until the input ends; 1 when there is nothing to serve.
int cmdMcp(const Options& op);
// Prints the help of the command word `op.arquivo`; 1, after a failure line,
// when it is no command word.
int cmdHelp(const Options& op);
// Compares two sources (or one with itself at a git revision, --since) and
// reports what changed in --format; 1 also when --fail-on is reached or the
// report could not be written whole.
int cmdDiff(const Options& op);

// Draws the model of a source as Mermaid, DOT or SVG on standard output.
int cmdGraph(const Options& op);
// Compares `op.arquivo` with the database of --db and the API documents of
// --openapi and reports each difference in --format; 1 when one is an error
// (with --strict, any), when a database or document cannot be read, or when
// the report could not be written whole.
int cmdVerify(const Options& op);
// Rewrites each source of `op.arquivos` in the formatter's layout, in place
// ("-": standard input to standard output); with --check only lists those
// that would change. 1 when one would, or when one could not be read or
// written.
int cmdFmt(const Options& op);
