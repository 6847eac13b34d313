#include "export/xml_save_doc.h"

#include <fcntl.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>
#include <libxml/xmlwriter.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/cp932.h"

namespace rendo {
namespace {

const xmlChar* X(std::string_view s) { return reinterpret_cast<const xmlChar*>(s.data()); }

// The writer's UTF-8 output is converted once this much has gathered; CP932 bytes are kept in blocks
// so that a large document never needs one contiguous (and doubling) allocation.
constexpr int kDrainBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 4 * 1024 * 1024;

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

void Check(int rc) {
    if (rc < 0) throw EXmlSaveError("XML 文書を書き出せませんでした。");
}

[[noreturn]] void ThrowSaveError(const std::string& fileName, const std::string& reason) {
    throw EXmlSaveError("ファイルを保存できませんでした。\r" + fileName + "\r" + reason);
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// libxml2's streaming writer produces UTF-8 into `utf8`; full chunks are converted to CP932 and kept.
// The open elements are tracked here as well, so that an add can close the elements above its parent
// and a save can close them all in its copy without ending the writer.
struct TXmlSaveDoc::Stream {
    struct OpenElement {
        std::uint64_t id;
        const std::string* name;  // into `names`, whose nodes never move
        bool hasContent;
    };

    xmlBufferPtr utf8 = nullptr;
    xmlTextWriterPtr writer = nullptr;
    // Attribute values are escaped as a document in a non-UTF-8 encoding would have them: characters
    // stay characters (the writer alone would turn every non-ASCII one into a character reference).
    xmlDocPtr attrDoc = nullptr;
    xmlBufferPtr attrText = nullptr;

    std::unordered_set<std::string, NameHash, std::equal_to<>> names;  // names already checked
    std::vector<OpenElement> open;
    std::uint64_t lastId = 0;

    std::vector<std::string> cp932;  // the document so far
    std::string pending;             // a character split by the last chunk, waiting for its end
    std::string conversionError;     // reported at save, as the DOM writer reported it

    explicit Stream(std::string_view encoding) {
        utf8 = xmlBufferCreate();
        attrText = xmlBufferCreate();
        attrDoc = xmlNewDoc(X("1.0"));
        if (utf8 != nullptr) writer = xmlNewTextWriterMemory(utf8, 0);
        if (writer == nullptr || attrText == nullptr || attrDoc == nullptr) {
            Release();
            throw EXmlSaveError("XML 文書を作成できませんでした。");
        }
        attrDoc->encoding = xmlStrndup(X(encoding), static_cast<int>(encoding.size()));
    }
    ~Stream() { Release(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Release() {
        if (writer != nullptr) xmlFreeTextWriter(writer);  // flushes into utf8, so before it
        if (utf8 != nullptr) xmlBufferFree(utf8);
        if (attrText != nullptr) xmlBufferFree(attrText);
        if (attrDoc != nullptr) xmlFreeDoc(attrDoc);
        writer = nullptr;
        utf8 = attrText = nullptr;
        attrDoc = nullptr;
    }

    void WriteAttribute(const std::string& name, std::string_view escapedValue) {
        xmlBufferEmpty(attrText);
        const std::string value(escapedValue);
        xmlAttrSerializeTxtContent(attrText, attrDoc, nullptr, X(value));
        Check(xmlTextWriterStartAttribute(writer, X(name)));
        Check(xmlTextWriterWriteRawLen(writer, xmlBufferContent(attrText), xmlBufferLength(attrText)));
        Check(xmlTextWriterEndAttribute(writer));
    }

    void WriteText(std::string_view escapedText) {
        // The serialiser's own escaping is only needed where there is something to escape.
        if (escapedText.find_first_of("&<>\"\r") == std::string_view::npos) {
            Check(xmlTextWriterWriteRawLen(writer, X(escapedText), static_cast<int>(escapedText.size())));
        } else {
            const std::string text(escapedText);
            Check(xmlTextWriterWriteString(writer, X(text)));
        }
    }

    void EndElement() {
        Check(xmlTextWriterEndElement(writer));
        open.pop_back();
    }

    void DrainIfFull() {
        if (xmlBufferLength(utf8) >= kDrainBytes) Drain();
    }

    void Flush() {
        Check(xmlTextWriterFlush(writer));
        Drain();
    }

    void Drain() {
        const int length = xmlBufferLength(utf8);
        if (length <= 0) return;
        if (conversionError.empty())
            pending.append(reinterpret_cast<const char*>(xmlBufferContent(utf8)), static_cast<std::size_t>(length));
        xmlBufferEmpty(utf8);
        if (!conversionError.empty()) return;
        const std::size_t keep = IncompleteUtf8Tail(pending);
        const std::string_view ready(pending.data(), pending.size() - keep);
        try {
            Store(Utf8ToCp932(ready));
        } catch (const Cp932Error& e) {
            // The file cannot be saved any more; drop what was kept.
            conversionError = e.what();
            std::vector<std::string>().swap(cp932);
            std::string().swap(pending);
            return;
        }
        pending.erase(0, ready.size());
    }

    void Store(std::string_view bytes) {
        if (cp932.empty() || cp932.back().capacity() - cp932.back().size() < bytes.size()) {
            cp932.emplace_back();
            cp932.back().reserve(std::max(kBlockBytes, bytes.size()));
        }
        cp932.back().append(bytes);
    }

    // What closes the open elements: "/>" for an element still without content, else its end tag.
    std::string Tail() const {
        std::string tail;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it == open.rbegin() && !it->hasContent)
                tail += "/>";
            else
                tail += "</" + *it->name + ">";
        }
        if (!open.empty()) tail += "\n";
        return tail;
    }
};

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding)
    : version_(version), standalone_(standalone), encoding_(encoding), stream_(std::make_unique<Stream>(encoding)) {}

TXmlSaveDoc::~TXmlSaveDoc() = default;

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
    Stream& s = *stream_;
    if (s.lastId != 0) throw EXmlSaveError("XML 文書の要素は既に作成されています。");
    const std::string& n = CheckedName(name, "要素");
    Check(xmlTextWriterStartElement(s.writer, X(n)));
    if (!namespaceUri.empty()) s.WriteAttribute("xmlns", EscapeText(namespaceUri));
    s.open.push_back({++s.lastId, &n, false});
    return TXmlNode(s.lastId);
}

const std::string& TXmlSaveDoc::CheckedName(std::string_view name, const char* what) {
    // Most names need no escaping and have been checked before.
    std::string escaped;
    if (name.find_first_of("&<>\"'") != std::string_view::npos) {
        escaped = EscapeText(name);
        name = escaped;
    }
    auto& names = stream_->names;
    if (const auto it = names.find(name); it != names.end()) return *it;
    std::string checked(name);
    CheckName(checked, what);
    return *names.insert(std::move(checked)).first;
}

TXmlNode TXmlSaveDoc::Open(TXmlNode parent, std::string_view name, std::string_view attrValue,
                           std::string_view attrName) {
    Stream& s = *stream_;
    if (s.lastId == 0) throw EXmlSaveError("XML 文書に要素がありません。");
    const std::string& n = CheckedName(name, "要素");
    const std::string* an = attrName.empty() ? nullptr : &CheckedName(attrName, "属性");

    // Ids grow down the open path, so the parent is found from the innermost element outwards.
    const std::uint64_t parentId = parent ? parent.id_ : 1;
    std::size_t depth = s.open.size();
    while (depth > 0 && s.open[depth - 1].id > parentId) --depth;
    if (depth == 0 || s.open[depth - 1].id != parentId) {
        if (parentId > s.lastId) throw EXmlSaveError("XML の要素 \"" + n + "\" の親はこの文書の要素ではありません。");
        throw EXmlSaveError("XML の要素 \"" + n +
                            "\" を追加できません。親の要素は既に閉じています。要素は文書の順に追加してください。");
    }
    while (s.open.size() > depth) s.EndElement();
    s.open.back().hasContent = true;

    Check(xmlTextWriterStartElement(s.writer, X(n)));
    s.open.push_back({++s.lastId, &n, false});
    if (an != nullptr) {
        if (attrValue.find_first_of("&<>\"'") == std::string_view::npos)
            s.WriteAttribute(*an, attrValue);
        else
            s.WriteAttribute(*an, EscapeText(attrValue));
    }
    return TXmlNode(s.lastId);
}

TXmlNode TXmlSaveDoc::AddNode(TXmlNode parent, std::string_view name, std::string_view attrValue,
                              std::string_view attrName) {
    const TXmlNode node = Open(parent, name, attrValue, attrName);
    stream_->DrainIfFull();
    return node;
}

void TXmlSaveDoc::AddTextNode(TXmlNode parent, std::string_view name, std::string_view attrValue,
                              std::string_view attrName, std::string_view text) {
    Open(parent, name, attrValue, attrName);
    Stream& s = *stream_;
    if (!text.empty()) {
        if (text.find_first_of("&<>\"'") == std::string_view::npos)
            s.WriteText(text);
        else
            s.WriteText(EscapeText(text));
    }
    s.EndElement();
    s.DrainIfFull();
}

TXmlNode TXmlSaveDoc::RootNode() const { return stream_->lastId != 0 ? TXmlNode(1) : TXmlNode(); }

std::string TXmlSaveDoc::Declaration() const {
    std::string d = "<?xml version=\"" + version_ + "\" encoding=\"" + encoding_ + "\"";
    if (!standalone_.empty()) d += " standalone=\"" + standalone_ + "\"";
    return d + "?>\n";
}

// The declaration is ours and names the file's real encoding; the body was serialised as UTF-8 and
// converted to CP932 (the C library's Shift_JIS lacks "～" and makes 0x5C a yen sign).
void TXmlSaveDoc::Serialise(const std::function<void(std::string_view)>& sink) const {
    Stream& s = *stream_;
    s.Flush();
    std::string tail;
    try {
        if (!s.conversionError.empty()) throw Cp932Error(s.conversionError);
        tail = Utf8ToCp932(s.Tail());
    } catch (const Cp932Error& e) {
        throw EXmlSaveError(std::string("Shift_JIS で保存できない文字があります。\r") + e.what());
    }
    if (!s.pending.empty()) throw EXmlSaveError("XML 文書の文字列が途中で終わっています。");
    sink(Declaration());
    for (const std::string& block : s.cp932) sink(block);
    sink(tail);
}

std::string TXmlSaveDoc::SaveToBytes() const {
    std::string bytes;
    std::size_t size = 0;
    for (const std::string& block : stream_->cp932) size += block.size();
    bytes.reserve(size + 256);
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

    // Appended rather than "." + name: GCC 12 warns falsely (-Wrestrict) about the operator+ form.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (folder / hidden).string();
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
