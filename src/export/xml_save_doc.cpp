#include "export/xml_save_doc.h"

#include <fcntl.h>
#include <libxml/globals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

// dict.h needs the types of the headers above.
#include <libxml/dict.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/cp932.h"

namespace rendo {
namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Escaped names must still be XML names; libxml2 would otherwise write whatever it is given.
void CheckName(const std::string& name, const char* what) {
    if (name.empty() || xmlValidateName(X(name), 0) != 0)
        throw EXmlSaveError(std::string("XML の") + what + "名が正しくありません: \"" + name + "\"");
}

// Length of the incomplete UTF-8 sequence at the end of `s` (0 when it ends on a boundary).
std::size_t IncompleteUtf8Tail(std::string_view s) {
    std::size_t back = 0;
    while (back < s.size() && back < 4) {
        const auto c = static_cast<unsigned char>(s[s.size() - 1 - back]);
        if ((c & 0xC0) != 0x80) {
            const std::size_t need = c < 0x80           ? 1
                                     : (c >> 5) == 0x6  ? 2
                                     : (c >> 4) == 0xE  ? 3
                                     : (c >> 3) == 0x1E ? 4
                                                        : 1;
            return need > back + 1 ? back + 1 : 0;
        }
        ++back;
    }
    return 0;
}

// Receives the serialiser's UTF-8 output in chunks and hands on CP932; a chunk may end inside a
// character, so its tail waits for the next one.
struct Cp932Output {
    const std::function<void(std::string_view)>* sink;
    std::string pending;
    std::exception_ptr error;

    static int Write(void* context, const char* buffer, int len) {
        auto* self = static_cast<Cp932Output*>(context);
        try {
            self->pending.append(buffer, static_cast<std::size_t>(len));
            const std::size_t keep = IncompleteUtf8Tail(self->pending);
            const std::string_view ready(self->pending.data(), self->pending.size() - keep);
            (*self->sink)(Utf8ToCp932(ready));
            self->pending.erase(0, ready.size());
            return len;
        } catch (...) {
            if (!self->error) self->error = std::current_exception();
            return -1;
        }
    }
    static int Close(void*) { return 0; }
};

// libxml2 prints its own complaint when our writer refuses a chunk; the caller gets ours instead.
class QuietLibxml {
public:
    QuietLibxml()
        : generic_(xmlGenericError),
          genericCtx_(xmlGenericErrorContext),
          structured_(xmlStructuredError),
          structuredCtx_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &Ignore);
        xmlSetStructuredErrorFunc(nullptr, &IgnoreStructured);
    }
    ~QuietLibxml() {
        xmlSetGenericErrorFunc(genericCtx_, generic_);
        xmlSetStructuredErrorFunc(structuredCtx_, structured_);
    }
    QuietLibxml(const QuietLibxml&) = delete;
    QuietLibxml& operator=(const QuietLibxml&) = delete;

private:
    static void Ignore(void*, const char*, ...) {}
    static void IgnoreStructured(void*, xmlErrorPtr) {}

    xmlGenericErrorFunc generic_;
    void* genericCtx_;
    xmlStructuredErrorFunc structured_;
    void* structuredCtx_;
};

[[noreturn]] void ThrowSaveError(const std::string& fileName, const std::string& reason) {
    throw EXmlSaveError("ファイルを保存できませんでした。\r" + fileName + "\r" + reason);
}

}  // namespace

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding)
    : version_(version), standalone_(standalone), encoding_(encoding) {
    doc_ = xmlNewDoc(X(version_));
    if (doc_ == nullptr) throw EXmlSaveError("XML 文書を作成できませんでした。");
    // Element names repeat thousands of times; the dictionary keeps one copy of each.
    doc_->dict = xmlDictCreate();
    doc_->encoding = xmlStrdup(X(encoding_));
    doc_->standalone = standalone_.empty() ? -1 : (standalone_ == "yes" ? 1 : 0);
}

TXmlSaveDoc::~TXmlSaveDoc() { xmlFreeDoc(doc_); }

std::string TXmlSaveDoc::EscapeText(std::string_view text) {
    if (text.find_first_of("&<>\"'") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    // One pass gives the same result as the five whole-text replacements with "&" first.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

TXmlNode TXmlSaveDoc::CreateRootNode(std::string_view name, std::string_view namespaceUri) {
    const std::string n = EscapeText(name);
    const std::string uri = EscapeText(namespaceUri);
    CheckName(n, "要素");
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X(n), nullptr);
    if (root == nullptr) throw EXmlSaveError("XML の要素を作成できませんでした。");
    if (!uri.empty()) xmlSetNs(root, xmlNewNs(root, X(uri), nullptr));
    xmlNodePtr old = xmlDocSetRootElement(doc_, root);
    if (old != nullptr) xmlFreeNode(old);
    return root;
}

const unsigned char* TXmlSaveDoc::InternName(std::string_view name, const char* what) {
    // Most names need no escaping; they go to the dictionary without a copy.
    std::string escaped;
    if (name.find_first_of("&<>\"'") != std::string_view::npos) {
        escaped = EscapeText(name);
        name = escaped;
    }
    const xmlChar* interned =
        xmlDictLookup(doc_->dict, reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
    if (interned == nullptr) throw EXmlSaveError("XML の名前を登録できませんでした。");
    if (!validNames_.contains(interned)) {
        const std::string checked(reinterpret_cast<const char*>(interned));
        CheckName(checked, what);
        validNames_.insert(interned);
    }
    return interned;
}

TXmlNode TXmlSaveDoc::AddNode(TXmlNode parent, std::string_view name, std::string_view attrValue,
                              std::string_view attrName) {
    if (parent == nullptr) parent = xmlDocGetRootElement(doc_);
    if (parent == nullptr) throw EXmlSaveError("XML 文書に要素がありません。");
    const xmlChar* n = InternName(name, "要素");
    const xmlChar* an = attrName.empty() ? nullptr : InternName(attrName, "属性");
    // The dictionary owns the name, so the node takes it without a copy and never frees it.
    xmlNodePtr node = xmlNewDocNodeEatName(doc_, nullptr, const_cast<xmlChar*>(n), nullptr);
    if (node == nullptr) throw EXmlSaveError("XML の要素を作成できませんでした。");
    xmlAddChild(parent, node);
    if (an != nullptr && xmlNewProp(node, an, X(EscapeText(attrValue))) == nullptr)
        throw EXmlSaveError("XML の属性を設定できませんでした。");
    return node;
}

void TXmlSaveDoc::AddTextNode(TXmlNode parent, std::string_view name, std::string_view attrValue,
                              std::string_view attrName, std::string_view text) {
    xmlNodePtr node = AddNode(parent, name, attrValue, attrName);
    if (text.empty()) return;
    std::string escaped;
    if (text.find_first_of("&<>\"'") != std::string_view::npos) {
        escaped = EscapeText(text);
        text = escaped;
    }
    // A plain text node: the content is stored as given, not parsed for entities.
    xmlNodePtr textNode =
        xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
    if (textNode == nullptr) throw EXmlSaveError("XML のテキストを設定できませんでした。");
    xmlAddChild(node, textNode);
}

TXmlNode TXmlSaveDoc::RootNode() const { return xmlDocGetRootElement(doc_); }

std::string TXmlSaveDoc::Declaration() const {
    std::string d = "<?xml version=\"" + version_ + "\" encoding=\"" + encoding_ + "\"";
    if (!standalone_.empty()) d += " standalone=\"" + standalone_ + "\"";
    return d + "?>\n";
}

// The serialiser writes UTF-8 without a declaration; the declaration is ours and names the file's
// real encoding, and the body goes through CP932 (the C library's Shift_JIS lacks "～" and makes
// 0x5C a yen sign).
void TXmlSaveDoc::Serialise(const std::function<void(std::string_view)>& sink) const {
    sink(Declaration());
    Cp932Output out{&sink, {}, nullptr};
    const QuietLibxml quiet;
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(&Cp932Output::Write, &Cp932Output::Close, &out, "UTF-8", XML_SAVE_NO_DECL);
    if (ctxt == nullptr) throw EXmlSaveError("XML 文書を書き出せませんでした。");
    const long written = xmlSaveDoc(ctxt, doc_);
    const int closed = xmlSaveClose(ctxt);
    if (out.error) {
        try {
            std::rethrow_exception(out.error);
        } catch (const Cp932Error& e) {
            throw EXmlSaveError(std::string("Shift_JIS で保存できない文字があります。\r") + e.what());
        }
    }
    if (written < 0 || closed < 0) throw EXmlSaveError("XML 文書を書き出せませんでした。");
    if (!out.pending.empty()) throw EXmlSaveError("XML 文書の文字列が途中で終わっています。");
}

std::string TXmlSaveDoc::SaveToBytes() const {
    std::string bytes;
    Serialise([&bytes](std::string_view chunk) { bytes.append(chunk); });
    return bytes;
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName) const {
    SaveToFile(fileName, [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); });
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName, const WriteFunction& write) const {
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    if (target.filename().empty()) ThrowSaveError(fileName, "ファイル名がありません。");
    std::error_code ec;
    if (fs::is_directory(target, ec)) ThrowSaveError(fileName, "同じ名前のフォルダがあります。");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) ThrowSaveError(fileName, std::strerror(errno));

    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    const mode_t mode = ::stat(fileName.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;

    bool open = true;
    try {
        Serialise([&](std::string_view chunk) {
            while (!chunk.empty()) {
                const ssize_t n = write(fd, chunk.data(), chunk.size());
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) ThrowSaveError(fileName, n < 0 ? std::strerror(errno) : "書き込めませんでした。");
                chunk.remove_prefix(static_cast<std::size_t>(n));
            }
        });
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) ThrowSaveError(fileName, std::strerror(errno));
        open = false;
        if (::close(fd) != 0) ThrowSaveError(fileName, std::strerror(errno));
        if (::rename(temp.c_str(), fileName.c_str()) != 0) ThrowSaveError(fileName, std::strerror(errno));
    } catch (...) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; the file is complete either way.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace rendo
