// Sub-command registry of the vlm probe.
//
// Each sub-command lives in a file of its own and registers itself with
// VLM_COMMAND; main() dispatches by name. A command returns the process exit
// code: 0 on success, 1 after printing an error (see fail()), 2 on bad usage.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <vector>

#include "platform/Error.h"

namespace vlm::tool {

struct Command {
    const char* name;
    const char* usage;    // arguments, e.g. "PATH [DESTDIR]"
    const char* summary;  // one line for `vlm help`
    int (*run)(const QStringList& args);
};

std::vector<Command>& registry();

struct Registrar {
    explicit Registrar(Command c) { registry().push_back(c); }
};

QTextStream& out();
QTextStream& err();

// Prints the error's domain, code and message on stderr; returns 1.
int fail(const vlm::Error& error);
// Prints the usage line of `name` on stderr; returns 2.
int usage(const char* name);

}  // namespace vlm::tool

#define VLM_CONCAT_INNER(a, b) a##b
#define VLM_CONCAT(a, b) VLM_CONCAT_INNER(a, b)
#define VLM_COMMAND(name, usage, summary, fn) \
    static const ::vlm::tool::Registrar VLM_CONCAT(vlm_command_, __LINE__)({name, usage, summary, fn})
