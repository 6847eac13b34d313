#include "export/xml_save_doc.h"

#include <fcntl.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/safe_file.h"

namespace rendo {
namespace {

const xmlChar* X(std::string_view s) { return reinterpret_cast<const xmlChar*>(s.data()); }

// The output goes into a block once this much has gathered; the bytes are kept in blocks so that a
// large document never needs one contiguous (and doubling) allocation.
constexpr std::size_t kDrainBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 4 * 1024 * 1024;

// Bytes that some step of the escaping changes; most cells contain none of them.
enum : unsigned char {
    kEscapedByEscapeText = 1,
    kEscapedInText = 2,
    kEscapedInAttribute = 4,
    kMaybeNotXml = 8,
    kBeyondAscii = 16,  // converted to CP932; ASCII bytes are the same in both
};

constexpr std::array<unsigned char, 256> MakeSpecialBytes() {
    std::array<unsigned char, 256> t{};
    for (unsigned char c : {'&', '<', '>', '"', '\''}) t[c] |= kEscapedByEscapeText;
    for (unsigned char c : {'&', '<', '>', '"', '\r'}) t[c] |= kEscapedInText;
    // The attribute serialiser also stops at a NUL byte, so that takes its path too.
    for (unsigned char c : {'&', '<', '>', '"', '\r', '\n', '\t', '\0'}) t[c] |= kEscapedInAttribute;
    // C0 controls other than tab, line feed and carriage return; 0xEF starts U+FFFE and U+FFFF.
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t' && c != '\n' && c != '\r') t[static_cast<std::size_t>(c)] |= kMaybeNotXml;
    t[0xEF] |= kMaybeNotXml;
    for (int c = 0x80; c <= 0xFF; ++c) t[static_cast<std::size_t>(c)] |= kBeyondAscii;
    return t;
}
constexpr std::array<unsigned char, 256> kSpecialBytes = MakeSpecialBytes();

bool Has(std::string_view s, unsigned char kind) {
    for (char c : s)
        if (kSpecialBytes[static_cast<unsigned char>(c)] & kind) return true;
    return false;
}

// Every kind of byte the text holds, in one pass.
unsigned char Kinds(std::string_view s) {
    unsigned char kinds = 0;
    for (char c : s) kinds |= kSpecialBytes[static_cast<unsigned char>(c)];
    return kinds;
}

bool IsNotXmlAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c != 0xEF) return (kSpecialBytes[c] & kMaybeNotXml) != 0;
    return i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF);
}

// True when the text holds a character XML 1.0 cannot hold.
bool HasNotXml(std::string_view s) {
    if (!Has(s, kMaybeNotXml)) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (kSpecialBytes[static_cast<unsigned char>(s[i])] & kMaybeNotXml && IsNotXmlAt(s, i)) return true;
    return false;
}

// Each such character as one blank.
std::string BlankNotXml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (IsNotXmlAt(s, i)) {
            out += ' ';
            if (static_cast<unsigned char>(s[i]) == 0xEF) i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Escaped names must still be XML names; libxml2 would otherwise write whatever it is given.
void CheckName(const std::string& name, const char* what) {
    if (name.empty() || xmlValidateName(X(name), 0) != 0)
        throw EXmlSaveError(std::string("XML の") + what + "名が正しくありません: \"" + name + "\"");
}

// A block of the converted document. Its memory is aligned for huge pages and asks for them, since a
// document of a hundred megabytes would otherwise take tens of thousands of page faults to fill.
class Block {
public:
    explicit Block(std::size_t capacity) : capacity_(capacity) {
        data_.reset(static_cast<char*>(std::aligned_alloc(kHugePage, RoundUp(capacity))));
        if (!data_) throw std::bad_alloc();
        ::madvise(data_.get(), RoundUp(capacity), MADV_HUGEPAGE);  // a hint: without it, small pages
    }
    std::size_t Room() const { return capacity_ - size_; }
    void Append(std::string_view bytes) {
        std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
        size_ += bytes.size();
    }
    std::string_view Bytes() const { return {data_.get(), size_}; }
    void Truncate(std::size_t size) { size_ = std::min(size_, size); }

private:
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    static std::size_t RoundUp(std::size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// The temporary file beside the target into which a document is written, by a save or as it grows.
// Failures are kept, not thrown, so that a streamed document reports them where a save would.
struct TXmlSaveDoc::Output {
    std::string target;
    WriteFunction write;
    std::string declaration;
    std::unique_ptr<AtomicFileWriter> file;
    std::uint64_t written = 0;  // bytes of the body in the file, after the declaration
    std::string openError;      // the file could not be made: reported first, as a save reports it
    std::string writeError;

    Output(std::string fileName, WriteFunction w, std::string decl)
        : target(std::move(fileName)), write(std::move(w)), declaration(std::move(decl)) {}

    bool Failed() const { return !openError.empty() || !writeError.empty(); }

    // Removes the unfinished file.
    void Discard() noexcept { file.reset(); }

    bool Open() {
        if (file) return true;
        if (Failed()) return false;
        try {
            file = std::make_unique<AtomicFileWriter>(target, write);
        } catch (const FileWriteError& e) {
            openError = e.what();
            return false;
        }
        return WriteAll(declaration, false);
    }

    bool WriteAll(std::string_view bytes, bool body = true) {
        if (Failed() || !file) return false;
        if (body) written += bytes.size();
        try {
            file->Write(bytes);
        } catch (const FileWriteError& e) {
            writeError = e.what();
            file.reset();
            return false;
        }
        return true;
    }

    // Back to `body` bytes after the declaration.
    void Truncate(std::uint64_t body) {
        if (Failed() || !file) return;
        try {
            file->Truncate(declaration.size() + body);
        } catch (const FileWriteError& e) {
            writeError = e.what();
            file.reset();
        }
        written = body;
    }

    // The durable file, not yet renamed over the target.
    std::unique_ptr<AtomicFileWriter> Complete() {
        if (!openError.empty()) throw EXmlSaveError(openError);
        if (!writeError.empty()) throw EXmlSaveError(writeError);
        std::unique_ptr<AtomicFileWriter> f = std::move(file);
        try {
            f->Complete();
        } catch (const FileWriteError& e) {
            throw EXmlSaveError(e.what());
        }
        return f;
    }
};

// A checked name: as given (escaped) and in CP932, or why CP932 cannot hold it.
struct TXmlSaveDoc::Name {
    std::string text;
    std::string bytes;
    std::string conversionError;
};

// The document is serialised as it is built, straight into CP932: markup is ASCII, names are
// converted once when first checked, and texts beyond ASCII as they are added. The bytes gather in
// `pending`, full chunks of which go into blocks that are kept, or written to the output of a
// streamed document. The open elements are tracked here, so that an add can close the elements
// above its parent and a save can close them all in its copy.
struct TXmlSaveDoc::Stream {
    // Escaping where it is needed is libxml2's own, so the bytes are what its writer made of them.
    // Attribute values are escaped as a document in a non-UTF-8 encoding would have them: characters
    // stay characters rather than becoming character references.
    xmlDocPtr attrDoc = nullptr;
    xmlBufferPtr attrText = nullptr;

    std::unordered_map<std::string, Name, NameHash, std::equal_to<>> names;  // names already checked
    // The names are mostly the same few string literals: the last one seen at each address.
    struct RecentName {
        const char* data = nullptr;
        std::size_t size = 0;
        const Name* checked = nullptr;
    };
    std::array<RecentName, 256> recent{};
    std::vector<OpenElement> open;
    std::uint64_t lastId = 0;
    std::vector<std::string> replaced;  // fields whose text lost characters XML cannot hold

    std::string pending;          // CP932 bytes not yet in a block
    std::vector<Block> cp932;     // the document so far, or what a streamed one has not written yet
    std::string conversionError;  // reported at save, as the DOM writer reported it
    std::uint64_t produced = 0;   // CP932 bytes of the body so far
    std::unique_ptr<Output> out;  // where a streamed document goes
    bool saved = false;           // a streamed document was completed

    explicit Stream(std::string_view encoding) {
        attrText = xmlBufferCreate();
        attrDoc = xmlNewDoc(X("1.0"));
        if (attrText == nullptr || attrDoc == nullptr) {
            Release();
            throw EXmlSaveError("XML 文書を作成できませんでした。");
        }
        attrDoc->encoding = xmlStrndup(X(encoding), static_cast<int>(encoding.size()));
        pending.reserve(kDrainBytes + 64 * 1024);
    }
    ~Stream() { Release(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Release() {
        if (attrText != nullptr) xmlBufferFree(attrText);
        if (attrDoc != nullptr) xmlFreeDoc(attrDoc);
        attrText = nullptr;
        attrDoc = nullptr;
    }

    // The file can no longer be saved: what was kept goes, and the first reason is reported at save.
    void ConversionFailed(const std::string& reason) {
        if (conversionError.empty()) conversionError = reason;
        std::vector<Block>().swap(cp932);
        pending.clear();
    }

    // UTF-8 text, `kinds` being what Kinds() says of it.
    void Text(std::string_view utf8, unsigned char kinds) {
        if (!(kinds & kBeyondAscii)) {
            pending += utf8;
            return;
        }
        try {
            AppendUtf8AsCp932(utf8, pending);
        } catch (const Cp932Error& e) {
            ConversionFailed(e.what());
        }
    }
    void Text(std::string_view utf8) { Text(utf8, Kinds(utf8)); }

    void NameBytes(const Name& name) {
        if (!name.conversionError.empty()) ConversionFailed(name.conversionError);
        pending += name.bytes;
    }

    void StartElement(const Name& name) {
        if (!open.empty()) EndStartTag(open.back());
        pending += '<';
        NameBytes(name);
    }

    void EndStartTag(OpenElement& e) {
        if (e.hasContent) return;
        pending += '>';
        e.hasContent = true;
    }

    void WriteAttribute(const Name& name, std::string_view escapedValue) {
        pending += ' ';
        NameBytes(name);
        pending += "=\"";
        if (!Has(escapedValue, kEscapedInAttribute)) {
            Text(escapedValue);
        } else {
            xmlBufferEmpty(attrText);
            const std::string value(escapedValue);
            xmlAttrSerializeTxtContent(attrText, attrDoc, nullptr, X(value));
            Text(std::string_view(reinterpret_cast<const char*>(xmlBufferContent(attrText)),
                                  static_cast<std::size_t>(xmlBufferLength(attrText))));
        }
        pending += '"';
    }

    // Content of the innermost open element, which `text` is not empty for.
    void WriteText(std::string_view escapedText) {
        EndStartTag(open.back());
        WriteContent(escapedText, Kinds(escapedText));
    }

    void WriteContent(std::string_view escapedText, unsigned char kinds) {
        if (!(kinds & kEscapedInText)) {
            Text(escapedText, kinds);
            return;
        }
        const std::string text(escapedText);
        xmlChar* encoded = xmlEncodeSpecialChars(nullptr, X(text));
        if (encoded == nullptr) throw EXmlSaveError("XML 文書を書き出せませんでした。");
        Text(reinterpret_cast<const char*>(encoded));
        xmlFree(encoded);
    }

    static void WriteEnd(const OpenElement& e, std::string& out) {
        if (e.hasContent) {
            out += "</";
            out += e.name->bytes;
            out += '>';
        } else {
            out += "/>";
        }
    }

    void EndElement() {
        WriteEnd(open.back(), pending);
        open.pop_back();
    }

    void DrainIfFull() {
        if (pending.size() >= kDrainBytes) Drain();
    }

    void Drain() {
        if (pending.empty()) return;
        if (!conversionError.empty()) {
            pending.clear();
            return;
        }
        if (out && !cp932.empty() && cp932.back().Room() < pending.size()) Flush();
        if (cp932.empty() || cp932.back().Room() < pending.size())
            cp932.emplace_back(std::max(kBlockBytes, pending.size()));
        cp932.back().Append(pending);
        produced += pending.size();
        pending.clear();
    }

    // A streamed document's blocks go to its file; the first block is kept for what follows.
    void Flush() {
        if (out->Open())
            for (const Block& block : cp932) out->WriteAll(block.Bytes());
        cp932.erase(cp932.begin() + 1, cp932.end());
        cp932.front().Truncate(0);
    }

    std::uint64_t Buffered() const {
        std::uint64_t n = 0;
        for (const Block& block : cp932) n += block.Bytes().size();
        return n;
    }

    // Drops the body beyond `bytes`, in memory or in the file.
    void TruncateBody(std::uint64_t bytes) {
        pending.clear();
        const std::uint64_t inFile = out ? out->written : 0;
        if (bytes < inFile) {
            out->Truncate(bytes);
            if (!cp932.empty()) {
                cp932.erase(cp932.begin() + 1, cp932.end());
                cp932.front().Truncate(0);
            }
        } else {
            std::uint64_t keep = bytes - inFile;
            for (Block& block : cp932) {
                const std::uint64_t size = block.Bytes().size();
                block.Truncate(static_cast<std::size_t>(std::min(keep, size)));
                keep -= std::min(keep, size);
            }
        }
        produced = std::min(produced, bytes);
    }

    // What closes the open elements: "/>" for an element still without content, else its end tag.
    std::string Tail() const {
        std::string tail;
        for (auto it = open.rbegin(); it != open.rend(); ++it) WriteEnd(*it, tail);
        if (!open.empty()) tail += "\n";
        return tail;
    }
};

TXmlSaveDoc::TXmlSaveDoc(std::string_view version, std::string_view standalone, std::string_view encoding)
    : version_(version), standalone_(standalone), encoding_(encoding), stream_(std::make_unique<Stream>(encoding)) {}

TXmlSaveDoc::~TXmlSaveDoc() = default;

std::string TXmlSaveDoc::EscapeText(std::string_view text) {
    if (!Has(text, kEscapedByEscapeText)) return std::string(text);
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
    const Name& n = CheckedName(name, "要素");
    s.StartElement(n);
    s.open.push_back({++s.lastId, &n, false});
    if (!namespaceUri.empty()) s.WriteAttribute(CheckedName("xmlns", "属性"), EscapeText(namespaceUri));
    return TXmlNode(s.lastId);
}

const TXmlSaveDoc::Name& TXmlSaveDoc::CheckedName(std::string_view name, const char* what) {
    Stream& s = *stream_;
    auto& slot = s.recent[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % s.recent.size()];
    if (slot.data == name.data() && slot.size == name.size() && slot.checked != nullptr &&
        std::memcmp(slot.checked->text.data(), name.data(), name.size()) == 0)
        return *slot.checked;
    const std::string_view given = name;
    // Most names need no escaping and have been checked before.
    std::string escaped;
    if (Has(name, kEscapedByEscapeText)) {
        escaped = EscapeText(name);
        name = escaped;
    }
    auto& names = s.names;
    const Name* checked = nullptr;
    if (const auto it = names.find(name); it != names.end()) {
        checked = &it->second;
    } else {
        Name n{std::string(name), {}, {}};
        CheckName(n.text, what);
        try {
            n.bytes = Utf8ToCp932(n.text);
        } catch (const Cp932Error& e) {
            n.conversionError = e.what();  // reported if the name is ever written
        }
        std::string key = n.text;
        checked = &names.emplace(std::move(key), std::move(n)).first->second;
    }
    if (escaped.empty()) slot = {given.data(), given.size(), checked};
    return *checked;
}

TXmlNode TXmlSaveDoc::Open(TXmlNode parent, std::string_view name, std::string_view attrValue,
                           std::string_view attrName) {
    Stream& s = *stream_;
    if (s.lastId == 0) throw EXmlSaveError("XML 文書に要素がありません。");
    const Name& n = CheckedName(name, "要素");
    const Name* an = attrName.empty() ? nullptr : &CheckedName(attrName, "属性");

    // Ids grow down the open path, so the parent is found from the innermost element outwards.
    const std::uint64_t parentId = parent ? parent.id_ : 1;
    std::size_t depth = s.open.size();
    while (depth > 0 && s.open[depth - 1].id > parentId) --depth;
    if (depth == 0 || s.open[depth - 1].id != parentId) {
        if (parentId > s.lastId)
            throw EXmlSaveError("XML の要素 \"" + n.text + "\" の親はこの文書の要素ではありません。");
        throw EXmlSaveError("XML の要素 \"" + n.text +
                            "\" を追加できません。親の要素は既に閉じています。要素は文書の順に追加してください。");
    }
    while (s.open.size() > depth) s.EndElement();

    s.StartElement(n);
    s.open.push_back({++s.lastId, &n, false});
    std::string blanked;
    if (an != nullptr && HasNotXml(attrValue)) {
        blanked = BlankNotXml(attrValue);
        attrValue = blanked;
        s.replaced.push_back(n.text + "@" + an->text);
    }
    if (an != nullptr) {
        if (!Has(attrValue, kEscapedByEscapeText))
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
    Stream& s = *stream_;
    unsigned char kinds = Kinds(text);
    std::string blanked;
    if (kinds & kMaybeNotXml && HasNotXml(text)) {
        blanked = BlankNotXml(text);
        text = blanked;
        kinds = Kinds(text);
        s.replaced.emplace_back(name);
    }
    // The usual cell: no attribute, below the innermost open element. Written whole, never opened.
    if (attrName.empty() && !s.open.empty() && s.open.back().id == (parent ? parent.id_ : 1)) {
        const Name& n = CheckedName(name, "要素");
        ++s.lastId;
        s.EndStartTag(s.open.back());
        s.pending += '<';
        s.NameBytes(n);
        if (text.empty()) {
            s.pending += "/>";
        } else {
            s.pending += '>';
            if (kinds & kEscapedByEscapeText) {
                const std::string escaped = EscapeText(text);
                s.WriteContent(escaped, Kinds(escaped));
            } else {
                s.WriteContent(text, kinds);
            }
            s.pending += "</";
            s.pending += n.bytes;
            s.pending += '>';
        }
        s.DrainIfFull();
        return;
    }
    Open(parent, name, attrValue, attrName);
    if (!text.empty()) {
        if (!Has(text, kEscapedByEscapeText))
            s.WriteText(text);
        else
            s.WriteText(EscapeText(text));
    }
    s.EndElement();
    s.DrainIfFull();
}

void TXmlSaveDoc::StreamToFile(const std::string& fileName) {
    StreamToFile(fileName, [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); });
}

void TXmlSaveDoc::StreamToFile(const std::string& fileName, WriteFunction write) {
    Stream& s = *stream_;
    if (s.out || s.saved) throw EXmlSaveError("XML 文書は既にファイルへ書き出されています。");
    s.out = std::make_unique<Output>(fileName, std::move(write), Declaration());
}

TXmlSaveDoc::Mark TXmlSaveDoc::MarkPosition() {
    Stream& s = *stream_;
    s.Drain();  // so that the mark counts every byte written so far
    Mark mark;
    mark.bytes_ = s.produced;
    mark.lastId_ = s.lastId;
    mark.open_ = s.open;
    return mark;
}

void TXmlSaveDoc::Rewind(const Mark& mark) {
    Stream& s = *stream_;
    s.TruncateBody(mark.bytes_);
    s.lastId = mark.lastId_;
    s.open = mark.open_;
}

std::vector<std::string> TXmlSaveDoc::TakeReplacedFields() {
    std::vector<std::string> fields;
    fields.swap(stream_->replaced);
    return fields;
}

TXmlNode TXmlSaveDoc::RootNode() const { return stream_->lastId != 0 ? TXmlNode(1) : TXmlNode(); }

std::string TXmlSaveDoc::Declaration() const {
    std::string d = "<?xml version=\"" + version_ + "\" encoding=\"" + encoding_ + "\"";
    if (!standalone_.empty()) d += " standalone=\"" + standalone_ + "\"";
    return d + "?>\n";
}

// The declaration is ours and names the file's real encoding; the body was converted to CP932 (the
// C library's Shift_JIS lacks "～" and makes 0x5C a yen sign). Keeps what is left and returns what
// closes the open elements.
std::string TXmlSaveDoc::Finish() const {
    Stream& s = *stream_;
    s.Drain();
    if (!s.conversionError.empty())
        throw EXmlSaveError("Shift_JIS で保存できない文字があります。\r" + s.conversionError);
    return s.Tail();
}

std::string TXmlSaveDoc::SaveToBytes() const {
    if (stream_->out || stream_->saved) throw EXmlSaveError("XML 文書はファイルへ書き出されています。");
    std::string bytes;
    std::size_t size = 0;
    for (const Block& block : stream_->cp932) size += block.Bytes().size();
    bytes.reserve(size + 256);
    const std::string tail = Finish();
    bytes += Declaration();
    for (const Block& block : stream_->cp932) bytes.append(block.Bytes());
    bytes += tail;
    return bytes;
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName) const {
    SaveToFile(fileName, [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); });
}

void TXmlSaveDoc::SaveToFile(const std::string& fileName, const WriteFunction& write,
                             const std::function<bool()>& mayCommit) const {
    CommitFile(*CompleteFile(fileName, write), mayCommit);
}

void TXmlSaveDoc::CommitFile(AtomicFileWriter& file, const std::function<bool()>& mayCommit) {
    try {
        file.Commit(mayCommit);
    } catch (const FileWriteError& e) {
        throw EXmlSaveError(e.what());
    }
}

std::unique_ptr<AtomicFileWriter> TXmlSaveDoc::CompleteFile(const std::string& fileName,
                                                            const WriteFunction& write) const {
    Stream& s = *stream_;
    if (s.saved) throw EXmlSaveError("XML 文書は既にファイルへ書き出されています。");
    if (s.out && fileName != s.out->target)
        throw EXmlSaveError("XML 文書は別のファイルへ書き出されています: " + fileName);
    // A streamed document is completed in its own file; one held in memory gets a file for the save
    // and stays as it was.
    const bool streamed = s.out != nullptr;
    const std::unique_ptr<Output> out =
        streamed ? std::move(s.out) : std::make_unique<Output>(fileName, write, Declaration());
    if (streamed) s.saved = true;           // its bytes are gone into the file, whatever happens now
    if (!out->Open()) out->Complete();  // raises why the file could not be made
    std::string tail;
    try {
        tail = Finish();
    } catch (const std::exception&) {
        out->Discard();
        throw;
    }
    for (const Block& block : s.cp932) out->WriteAll(block.Bytes());
    out->WriteAll(tail);
    if (streamed) std::vector<Block>().swap(s.cp932);
    return out->Complete();
}

}  // namespace rendo
