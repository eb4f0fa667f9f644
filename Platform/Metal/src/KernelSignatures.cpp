/*
 * Finds each `kernel void name(...)` in Metal source and turns every argument's attribute into a
 * buffer index or a thread-position binding. It also writes an exported C entry that runs each
 * kernel over a rectangle. The scan works on a copy with comments, literals and directives
 * blanked, so commented-out kernels and text inside strings are not matched. Because offsets still
 * match the original, diagnostics can quote the original line. The argument list is what
 * generateKernelEntries expands and what execute checks for bound buffers.
 */
#include "KernelSignatures.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace qvmetal {
namespace {

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The source with comments, literals and preprocessor lines blanked out (newlines kept), so
// that offsets still give the same line and column.
std::string codeOnly(const std::string& s) {
    std::string out = s;
    size_t i = 0;
    bool lineStart = true;
    while (i < s.size()) {
        const char c = s[i];
        // Leading blanks are skipped without ending lineStart, so an indented # is still treated
        // as a directive.
        if (lineStart && (c == ' ' || c == '\t')) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            while (i < s.size() && s[i] != '\n') {
                // A directive continues past an escaped line end.
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
                    // The backslash and the newline after it are both blanked, so the next line
                    // also counts as part of the directive.
                    out[i++] = ' ';
                }
                out[i++] = ' ';
            }
            continue;
        }
        lineStart = false;
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            while (i < s.size() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) {
                if (s[i] != '\n') out[i] = ' ';
                ++i;
            }
            for (int k = 0; k < 2 && i < s.size(); ++k) out[i++] = ' ';
        } else if (c == '"' || c == '\'') {
            out[i++] = ' ';
            while (i < s.size() && s[i] != c && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < s.size()) out[i++] = ' ';
                out[i++] = ' ';
            }
            if (i < s.size() && s[i] == c) out[i++] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

void skipSpace(const std::string& s, size_t& i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// Skips whitespace first. It returns an empty string, with i unmoved past the spaces, when no
// identifier follows.
std::string identifierAt(const std::string& s, size_t& i) {
    skipSpace(s, i);
    const size_t start = i;
    while (i < s.size() && isIdentifierChar(s[i])) ++i;
    return s.substr(start, i - start);
}

// Index of the bracket closing the one at `open`, or npos.
size_t matchingClose(const std::string& s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '(' || s[i] == '[' || s[i] == '{') ++depth;
        if (s[i] == ')' || s[i] == ']' || s[i] == '}') {
            if (--depth == 0) return i;
        }
    }
    return std::string::npos;
}

std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string removeSpaces(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    }
    return r;
}

// "program_source:line:column: error: message" and the source line, as a compiler writes it.
std::string diagnosticAt(const std::string& source, size_t offset, const std::string& message) {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset && i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    const size_t lineEnd = source.find('\n', lineStart);
    std::ostringstream out;
    out << "program_source:" << line << ':' << (offset - lineStart + 1) << ": error: " << message << '\n'
        << source.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart) << '\n';
    return out.str();
}

}  // namespace

const char* entrySymbolPrefix() {
    return "qv_metal_entry_";
}

SignatureScan scanKernelSignatures(const std::string& source) {
    SignatureScan scan;
    const std::string code = codeOnly(source);
    size_t i = 0;
    while (i < code.size()) {
        if (!isIdentifierChar(code[i])) {
            ++i;
            continue;
        }
        // A match counts only at the start of a word, so the kernel inside an identifier such as
        // mykernel is skipped.
        const bool wordStart = i == 0 || !isIdentifierChar(code[i - 1]);
        size_t j = i;
        const std::string word = identifierAt(code, j);
        if (!wordStart || word != "kernel") {
            i = j;
            continue;
        }
        size_t k = j;
        // Only `kernel void` is matched; any other word after kernel resumes the scan after
        // kernel.
        if (identifierAt(code, k) != "void") {
            i = j;
            continue;
        }
        KernelSignature kernel;
        kernel.name = identifierAt(code, k);
        skipSpace(code, k);
        if (kernel.name.empty() || k >= code.size() || code[k] != '(') {
            i = j;
            continue;
        }
        const size_t close = matchingClose(code, k);
        // An unclosed parameter list ends the whole scan, keeping only the kernels found before
        // it.
        if (close == std::string::npos) {
            break;
        }
        // Split the argument list at commas outside brackets.
        size_t argStart = k + 1;
        int depth = 0;
        for (size_t p = k + 1; p <= close; ++p) {
            const char c = code[p];
            // Angle brackets also count here, so commas inside template arguments such as
            // vec<float, 4> do not split an argument.
            if (c == '(' || c == '[' || c == '<') ++depth;
            if (c == ')' || c == ']' || c == '>') --depth;
            if ((c == ',' && depth == 0) || p == close) {
                const std::string argument = code.substr(argStart, p - argStart);
                // An empty argument list, such as `()`, records no arguments.
                if (trimmed(argument).empty()) {
                    argStart = p + 1;
                    continue;
                }
                const size_t attrOpen = argument.find("[[");
                const size_t attrClose = argument.find("]]", attrOpen == std::string::npos ? 0 : attrOpen);
                // Takes the text between the first [[ and the next ]] and removes its spaces. For
                // example, `[[ buffer ( 2 ) ]]` becomes buffer(2).
                const std::string attribute = attrOpen == std::string::npos || attrClose == std::string::npos
                                                  ? std::string()
                                                  : removeSpaces(argument.substr(attrOpen + 2, attrClose - attrOpen - 2));
                unsigned index = 0;
                char tail = 0;
                if (attribute == "thread_position_in_grid") {
                    kernel.arguments.push_back({ArgumentBinding::ThreadPositionInGrid, 0});
                } else if (std::sscanf(attribute.c_str(), "buffer(%u%c", &index, &tail) == 2 && tail == ')' &&
                           attribute.size() == attribute.find(')') + 1) {
                    kernel.arguments.push_back({ArgumentBinding::Buffer, index});
                } else {
                    // The diagnostic points at the argument's first non-blank character. The
                    // argument is left out of the list, and the kernel is still recorded.
                    const size_t lead = argument.find_first_not_of(" \t\n");
                    const size_t at = argStart + (lead == std::string::npos ? 0 : lead);
                    scan.diagnostics += diagnosticAt(
                        source, at,
                        "argument '" + trimmed(argument) + "' of kernel '" + kernel.name +
                            "' needs [[buffer(n)]] or [[thread_position_in_grid]] in this Metal stand-in");
                }
                argStart = p + 1;
            }
        }
        scan.kernels.push_back(kernel);
        // Scanning resumes after the parameter list.
        i = close + 1;
    }
    return scan;
}

// Each entry is an exported C function named with the prefix plus the kernel name. It passes one
// argument descriptor per recorded argument, in declaration order. For example, a kernel add with
// [[buffer(0)]], [[buffer(1)]] and [[thread_position_in_grid]] runs run<&add, buffer_arg<0>,
// buffer_arg<1>, position_arg>.
std::string generateKernelEntries(const std::vector<KernelSignature>& kernels) {
    std::ostringstream out;
    out << "\n// Entries of the Metal stand-in, one per kernel.\n";
    for (const KernelSignature& kernel : kernels) {
        out << "extern \"C\" __attribute__((visibility(\"default\"))) void " << entrySymbolPrefix() << kernel.name
            << "(void* const* buffers, uint x0, uint y0, uint x1, uint y1) {\n"
            << "    metal_standin::entry<decltype(&" << kernel.name << ")>::template run<&" << kernel.name;
        for (const ArgumentBinding& argument : kernel.arguments) {
            if (argument.kind == ArgumentBinding::Buffer) {
                out << ", metal_standin::buffer_arg<" << argument.index << ">";
            } else {
                out << ", metal_standin::position_arg";
            }
        }
        out << ">(buffers, x0, y0, x1, y1);\n}\n";
    }
    return out.str();
}

}  // namespace qvmetal
