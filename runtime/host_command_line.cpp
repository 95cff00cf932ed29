// Splitting and joining command-line text.
#include "runtime/host_command_line.h"

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }

void QuoteArgument(const std::string& argument, std::string& out) {
    bool plain = !argument.empty() && argument.find_first_of(" \t\"") == std::string::npos;
    if (plain) {
        out += argument;
        return;
    }
    out += '"';
    // Backslashes are held back until the next character shows whether they come before a quote.
    // For example, a\"b is written as "a\\\"b".
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes before the closing quote are doubled too.
    out.append(backslashes * 2, '\\');
    out += '"';
}

}  // namespace

// The program name follows simpler rules than the arguments: backslashes are kept as they stand,
// and no quote can be escaped.
std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> arguments;
    const char* p = commandLine ? commandLine : "";
    while (IsGap(*p)) ++p;
    if (*p == 0) return arguments;
    std::string program;
    // A quoted program name ends at the next quote. If the quote is never closed, the name takes
    // the rest of the text.
    if (*p == '"') {
        for (++p; *p != 0 && *p != '"'; ++p) program += *p;
        if (*p == '"') ++p;
    } else {
        for (; *p != 0 && !IsGap(*p); ++p) program += *p;
    }
    arguments.push_back(program);
    for (;;) {
        while (IsGap(*p)) ++p;
        if (*p == 0) break;
        std::string argument;
        bool quoted = false;
        // Inside quotes, blanks and tabs belong to the argument. A token such as "" still ends up
        // as one empty argument.
        while (*p != 0 && (quoted || !IsGap(*p))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                for (; *p == '\\'; ++p) ++backslashes;
                if (*p != '"') {
                    argument.append(backslashes, '\\');
                    continue;
                }
                // For example, four backslashes before a quote give two backslashes and a quote
                // toggle, while three give one backslash and a literal quote.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    argument += '"';
                    ++p;
                }
                continue;  // an even run leaves the quote to the next step
            }
            if (*p == '"') {
                // A doubled quote inside quotes gives one literal quote and stays quoted.
                if (quoted && p[1] == '"') {
                    argument += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
                continue;
            }
            argument += *p++;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string JoinCommandArguments(int argc, const char* const* argv) {
    std::string text;
    // argv[0] is skipped. A null entry is treated as empty, which is quoted as "".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        QuoteArgument(argv[i] ? argv[i] : "", text);
    }
    return text;
}
