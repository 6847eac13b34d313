#pragma once
// The document writer through which every byte of the intermediate file passes: a libxml2 DOM
// built in call order and saved as a Shift_JIS (CP932) file.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

struct _xmlDoc;
struct _xmlNode;

namespace rendo {

// A node handle into the writer's document; valid while the writer lives. nullptr means "none".
using TXmlNode = _xmlNode*;

// Building or saving the document failed (invalid name, text CP932 cannot hold, file not written).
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

    // Creates the document element; `namespaceUri` may be empty.
    TXmlNode CreateRootNode(std::string_view name, std::string_view namespaceUri = "");
    // Appends an element to `parent` (or to the document element when parent is nullptr); the attribute
    // is set only when `attrName` is not empty.
    TXmlNode AddNode(TXmlNode parent, std::string_view name, std::string_view attrValue = "",
                     std::string_view attrName = "");
    // As AddNode, with `text` as the element's content (empty text: empty element).
    void AddTextNode(TXmlNode parent, std::string_view name, std::string_view attrValue, std::string_view attrName,
                     std::string_view text);

    // The whole file as it would be saved: declaration and CP932 bytes.
    std::string SaveToBytes() const;
    // Writes a temporary file beside `fileName` and renames it over the target, so a failure leaves no
    // file behind and an existing file untouched. Throws EXmlSaveError.
    void SaveToFile(const std::string& fileName) const;
    void SaveToFile(const std::string& fileName, const WriteFunction& write) const;

    TXmlNode RootNode() const;

private:
    const unsigned char* InternName(std::string_view name, const char* what);
    std::string Declaration() const;
    void Serialise(const std::function<void(std::string_view cp932)>& sink) const;

    _xmlDoc* doc_ = nullptr;
    std::string version_;
    std::string standalone_;
    std::string encoding_;
    std::unordered_set<const unsigned char*> validNames_;  // dictionary names already checked
};

}  // namespace rendo
