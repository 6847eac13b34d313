// XML escaping: a text written as element content and as an attribute value gives a well-formed
// Shift_JIS document, and libxml2 reads back the writer's escaped text, which unescapes to the
// original. A text the document cannot hold is refused with the writer's error.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>

#include "export/xml_save_doc.h"
#include "fuzz_support.h"
#include "platform/cp932.h"

namespace {

using namespace rendo;

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc Parse(const std::string& bytes, const char* encoding) {
    return Doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::string Content(const xmlNode* n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c != nullptr ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* c = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = c != nullptr ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// A character XML 1.0 cannot hold (C0 controls but tab and line breaks, U+FFFE, U+FFFF).
bool HasNotXml(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
        if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
            return true;
    }
    return false;
}

// What an XML reader makes of line breaks in content.
std::string NormalisedBreaks(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool representable = fuzz::IsUtf8(text) && !HasNotXml(text) && [&] {
        try {
            Utf8ToCp932(text);
            return true;
        } catch (const Cp932Error&) {
            return false;
        }
    }();

    // The escaping alone: parsed as content it gives the text back.
    const std::string escaped = TXmlSaveDoc::EscapeText(text);
    if (representable) {
        const Doc d = Parse("<a>" + escaped + "</a>", "UTF-8");
        FUZZ_CHECK(d != nullptr);
        FUZZ_CHECK(Content(xmlDocGetRootElement(d.get())) == NormalisedBreaks(text));
    }

    std::string bytes;
    try {
        TXmlSaveDoc doc;
        const TXmlNode root = doc.CreateRootNode("REPORT");
        doc.AddTextNode(root, "CELL", "", "", text);
        doc.AddTextNode(root, "ROW", text, "line", text);
        doc.AddNode(root, "EMPTY", text, "line");
        bytes = doc.SaveToBytes();
    } catch (const EXmlSaveError&) {
        // Refusing is allowed only for what the file cannot hold.
        FUZZ_CHECK(!representable);
        return 0;
    }
    // Whatever was written is a well-formed document, read as the CP932 it is.
    const Doc d = Parse(bytes, "CP932");
    FUZZ_CHECK(d != nullptr);
    const xmlNode* root = xmlDocGetRootElement(d.get());
    FUZZ_CHECK(root != nullptr);
    if (!representable) return 0;
    const xmlNode* cell = xmlFirstElementChild(const_cast<xmlNode*>(root));
    const xmlNode* row = cell != nullptr ? xmlNextElementSibling(const_cast<xmlNode*>(cell)) : nullptr;
    const xmlNode* empty = row != nullptr ? xmlNextElementSibling(const_cast<xmlNode*>(row)) : nullptr;
    FUZZ_CHECK(empty != nullptr);
    // The file is Shift_JIS: a character it holds only as a look-alike ("¢" as "￠") reads back as
    // that look-alike, as in any Shift_JIS file.
    const std::string written = TXmlSaveDoc::EscapeText(Cp932ToUtf8(Utf8ToCp932(text)));
    FUZZ_CHECK(Content(cell) == written);
    FUZZ_CHECK(Content(row) == written);
    FUZZ_CHECK(Attribute(row, "line") == written);
    FUZZ_CHECK(Attribute(empty, "line") == written);
    return 0;
}
