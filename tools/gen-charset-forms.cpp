// SPDX-License-Identifier: GPL-2.0-or-later
// Writes src/file/charset_forms_table.h: for each character set whose converter reads two byte
// sequences as one character, the characters it writes otherwise than a file may have. Built
// and run by hand when the system's converters change:
//
//   g++ -std=c++17 -O2 tools/gen-charset-forms.cpp -o /tmp/gen-charset-forms &&
//     /tmp/gen-charset-forms > src/file/charset_forms_table.h && tools/dev format
//
// Every byte sequence of up to four bytes is read in the set; one that reads as one character
// that the set writes as other bytes is a form of that character. In the sets that compose, a
// letter followed by a combining mark is read as one character too. The unit test of
// file/charset_forms holds the table against the converters.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char GCONV_DIR[] = "/usr/lib/x86_64-linux-gnu/gconv";

struct Family {
    const char *module; // the converter's name in gconv-modules
    const char *kind;   // a FormsKind of the table
    const char *ident;  // the table's name
};
// The sets found with such characters, the stateful ones (ISO-2022, EBCDIC with shifts,
// UTF-7, TSCII) left out: their bytes are not one form per character.
constexpr Family FAMILIES[] = {
    {"IBM943", "FORMS_SJIS", "ibm943"},         {"CP932", "FORMS_SJIS", "cp932"},
    {"EUC-JP-MS", "FORMS_EUC_JP", "euc_jp_ms"}, {"BIG5", "FORMS_BIG5", "big5"},
    {"BIG5HKSCS", "FORMS_BIG5", "big5hkscs"},   {"EUC-TW", "FORMS_EUC_TW", "euc_tw"},
    {"GB18030", "FORMS_GB18030", "gb18030"},    {"CP1258", "FORMS_SINGLE", "cp1258"},
    {"TCVN5712-1", "FORMS_SINGLE", "tcvn"},     {"ISO_6937-2", "FORMS_ISO6937", "iso6937_2"},
    {"ARMSCII-8", "FORMS_SINGLE", "armscii8"},  {"ISIRI-3342", "FORMS_SINGLE", "isiri3342"},
    {"IBM1046", "FORMS_SINGLE", "ibm1046"},     {"IBM1132", "FORMS_SINGLE", "ibm1132"},
    {"IBM1133", "FORMS_SINGLE", "ibm1133"},     {"IBM1160", "FORMS_SINGLE", "ibm1160"},
    {"IBM1161", "FORMS_SINGLE", "ibm1161"},     {"IBM9030", "FORMS_SINGLE", "ibm9030"},
    {"IBM9066", "FORMS_SINGLE", "ibm9066"},
};

struct Converter {
    iconv_t decode, encode;
    explicit Converter(const char *set)
        : decode(iconv_open("UTF-32LE", set)), encode(iconv_open(set, "UTF-32LE")) {
        if (decode == iconv_t(-1) || encode == iconv_t(-1)) {
            fprintf(stderr, "%s: not supported\n", set);
            exit(1);
        }
    }
    // 0: read whole into out; 1: the bytes begin a character; -1: they are no text.
    int read(const std::string &bytes, std::u32string &out) {
        iconv(decode, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(bytes.data());
        size_t in_left = bytes.size();
        char32_t buf[16];
        char *o = reinterpret_cast<char *>(buf);
        size_t o_left = sizeof buf;
        if (iconv(decode, &in, &in_left, &o, &o_left) == size_t(-1))
            return errno == EINVAL ? 1 : -1;
        iconv(decode, nullptr, nullptr, &o, &o_left);
        out.assign(buf, reinterpret_cast<char32_t *>(o));
        return 0;
    }
    bool write(const std::u32string &text, std::string &out) {
        iconv(encode, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(const_cast<char32_t *>(text.data()));
        size_t in_left = text.size() * 4;
        char buf[64];
        char *o = buf;
        size_t o_left = sizeof buf;
        if (iconv(encode, &in, &in_left, &o, &o_left) == size_t(-1) ||
            iconv(encode, nullptr, nullptr, &o, &o_left) == size_t(-1))
            return false;
        out.assign(buf, o);
        return true;
    }
};

// As FormsGroup::others of the table.
constexpr size_t MAX_OTHERS = 2;

// The other forms of each character, by the form the converter writes.
using Forms = std::map<std::string, std::set<std::string>>;

void note(Converter &c, const std::string &bytes, const std::u32string &text, Forms &forms) {
    std::string written;
    if (text.size() == 1 && c.write(text, written) && written != bytes)
        forms[written].insert(bytes);
}

void walk(Converter &c, const std::string &prefix, bool composes, Forms &forms) {
    for (int b = 0; b < 256; b++) {
        const std::string bytes = prefix + char(b);
        std::u32string text;
        const int r = c.read(bytes, text);
        if (r == 1 && bytes.size() < 4)
            walk(c, bytes, composes, forms);
        if (r != 0 || text.size() != 1)
            continue;
        note(c, bytes, text, forms);
        if (!composes || bytes.size() != 1)
            continue;
        for (int mark = 0; mark < 256; mark++) {
            std::u32string composed;
            const std::string pair = bytes + char(mark);
            if (c.read(pair, composed) == 0)
                note(c, pair, composed, forms);
        }
    }
}

// The lists of the system's converters and their aliases.
std::vector<std::filesystem::path> gconv_modules() {
    const std::filesystem::path dir = GCONV_DIR;
    std::vector<std::filesystem::path> files{dir / "gconv-modules"};
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(dir / "gconv-modules.d", error))
        if (entry.path().extension() == ".conf")
            files.push_back(entry.path());
    return files;
}

// The names the converter answers to: its own and its aliases in gconv-modules.
std::vector<std::string> names_of(const char *module) {
    std::vector<std::string> names{module};
    const std::string target = std::string(module) + "//";
    for (const auto &file : gconv_modules()) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string what, alias, to;
            if (words >> what >> alias >> to && what == "alias" && to == target)
                names.push_back(alias.substr(0, alias.size() - 2));
        }
    }
    std::sort(names.begin() + 1, names.end());
    return names;
}

std::string form(const std::string &bytes) {
    std::string out = "forms_bytes(";
    for (size_t i = 0; i < bytes.size(); i++) {
        char hex[8];
        snprintf(hex, sizeof hex, "%s0x%02X", i ? ", " : "",
                 unsigned(static_cast<unsigned char>(bytes[i])));
        out += hex;
    }
    return out + ")";
}

// A plane 1 character of EUC-TW has a second form, 8E A1 and its own two bytes, that the
// table's reader knows by rule.
bool by_rule(const Family &f, const std::string &written, const std::string &other) {
    return strcmp(f.kind, "FORMS_EUC_TW") == 0 && other.size() == 4 &&
           other.compare(0, 2, "\x8E\xA1") == 0 && other.compare(2, 2, written) == 0;
}

void print_family(const Family &f) {
    Converter c(f.module);
    Forms forms;
    walk(c, "", strcmp(f.kind, "FORMS_SINGLE") == 0, forms);
    printf("constexpr const char *const %s_names[] = {", f.ident);
    for (const std::string &name : names_of(f.module))
        printf("\"%s\", ", name.c_str());
    printf("nullptr};\n");
    printf("constexpr FormsGroup %s_groups[] = {\n", f.ident);
    size_t count = 0;
    for (const auto &[written, others] : forms) {
        std::vector<std::string> listed;
        for (const std::string &o : others)
            if (!by_rule(f, written, o))
                listed.push_back(o);
        if (listed.empty())
            continue;
        if (listed.size() > MAX_OTHERS) {
            fprintf(stderr, "%s: too many forms\n", f.module);
            exit(1);
        }
        printf("    {%s, {", form(written).c_str());
        for (size_t i = 0; i < listed.size(); i++)
            printf("%s%s", i ? ", " : "", form(listed[i]).c_str());
        printf("}},\n");
        count++;
    }
    if (count == 0) {
        fprintf(stderr, "%s: no characters with other forms\n", f.module);
        exit(1);
    }
    printf("};\n\n");
}

constexpr char PREAMBLE[] = R"(// SPDX-License-Identifier: GPL-2.0-or-later
// Made by tools/gen-charset-forms.cpp from the system's converters: do not edit. For each set,
// the characters its converter writes in another form than a file may hold them in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// How the set's bytes make up characters.
enum FormsKind {
    FORMS_SINGLE,  // one byte each; a letter and a combining mark may be read as one
    FORMS_ISO6937, // one byte, or a diacritic 0xC1-0xCF and the letter it goes on
    FORMS_SJIS,    // a lead 0x81-0x9F or 0xE0-0xFC and one more byte
    FORMS_EUC_JP,  // a lead 0xA1-0xFE or 0x8E and one more byte, or 0x8F and two more
    FORMS_EUC_TW,  // a lead 0xA1-0xFE and one more byte, or 0x8E and three more
    FORMS_BIG5,    // a lead 0x81-0xFE and one more byte
    FORMS_GB18030, // a lead 0x81-0xFE and one more byte, or three more after a digit
};

// A form: its length in the top byte, its bytes in the lowest four, the first highest.
template <typename... Byte> constexpr uint64_t forms_bytes(Byte... bytes) {
    uint64_t value = 0;
    for (unsigned b : {unsigned(bytes)...})
        value = value << 8 | b;
    return uint64_t(sizeof...(bytes)) << 56 | value;
}

// A character: the form the converter writes and the other forms it reads (0 past the last).
struct FormsGroup {
    uint64_t written;
    uint64_t others[2];
};

struct FormsFamily {
    const char *const *names; // the converter's own name first, then its aliases
    FormsKind kind;
    const FormsGroup *groups; // by written
    size_t count;
};

)";

} // namespace

int main() {
    fputs(PREAMBLE, stdout);
    for (const Family &f : FAMILIES)
        print_family(f);
    printf("constexpr FormsFamily forms_families[] = {\n");
    for (const Family &f : FAMILIES)
        printf("    {%s_names, %s, %s_groups, std::size(%s_groups)},\n", f.ident, f.kind, f.ident,
               f.ident);
    printf("};\n");
    return 0;
}
