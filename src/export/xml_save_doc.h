#pragma once
// The document writer through which every byte of the intermediate file passes. Elements are added in
// document order, so the document is serialised as it is built (with libxml2's escaping, byte for byte
// what its text writer makes) and held as CP932 bytes until it is saved as a Shift_JIS file; no tree of
// the whole document is kept.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rendo {

// An element of a writer's document; nullptr (the default) means "none". A handle stays usable as a
// parent until an element that is not below it is added, since that closes it.
class TXmlNode {
public:
    constexpr TXmlNode() noexcept = default;
    constexpr TXmlNode(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor): "none"
    explicit constexpr operator bool() const noexcept { return id_ != 0; }
    friend constexpr bool operator==(TXmlNode, TXmlNode) noexcept = default;

private:
    friend class TXmlSaveDoc;
    explicit constexpr TXmlNode(std::uint64_t id) noexcept : id_(id) {}
    std::uint64_t id_ = 0;  // 1 for the document element, then in the order of the add calls
};

// Building or saving the document failed (invalid name, add out of document order, text CP932 cannot
// hold, file not written).
class EXmlSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TXmlSaveDoc {
public:
    // Writes `size` bytes to the open descriptor like ::write; a seam for tests that need a failing disk.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

    // The standalone declaration is written only when `standalone` is not empty.
    explicit TXmlSaveDoc(std::string_view version = "1.0", std::string_view standalone = "",
                         std::string_view encoding = "Shift_JIS");
    ~TXmlSaveDoc();
    TXmlSaveDoc(const TXmlSaveDoc&) = delete;
    TXmlSaveDoc& operator=(const TXmlSaveDoc&) = delete;

    // "&" first, then "<", ">", "\"", "'": every occurrence, as entities.
    static std::string EscapeText(std::string_view text);

    // Creates the document element, once; `namespaceUri` may be empty.
    TXmlNode CreateRootNode(std::string_view name, std::string_view namespaceUri = "");
    // Appends an element to `parent` (or to the document element when parent is nullptr), closing the
    // elements opened after `parent`; the attribute is set only when `attrName` is not empty. A parent
    // that is already closed is an add out of document order and throws EXmlSaveError.
    TXmlNode AddNode(TXmlNode parent, std::string_view name, std::string_view attrValue = "",
                     std::string_view attrName = "");
    // As AddNode, with `text` as the element's content (empty text: empty element). The element is
    // closed at once.
    void AddTextNode(TXmlNode parent, std::string_view name, std::string_view attrValue, std::string_view attrName,
                     std::string_view text);

    // The whole file as it would be saved: declaration and CP932 bytes, the open elements closed.
    // Saving leaves the writer as it was, so more elements may still be added.
    std::string SaveToBytes() const;
    // Writes a temporary file beside `fileName` and renames it over the target, so a failure leaves no
    // file behind and an existing file untouched. Throws EXmlSaveError.
    void SaveToFile(const std::string& fileName) const;
    void SaveToFile(const std::string& fileName, const WriteFunction& write) const;

    TXmlNode RootNode() const;

private:
    struct Stream;

    const std::string& CheckedName(std::string_view name, const char* what);
    TXmlNode Open(TXmlNode parent, std::string_view name, std::string_view attrValue, std::string_view attrName);
    std::string Declaration() const;
    void Serialise(const std::function<void(std::string_view cp932)>& sink) const;

    std::string version_;
    std::string standalone_;
    std::string encoding_;
    std::unique_ptr<Stream> stream_;
};

}  // namespace rendo
