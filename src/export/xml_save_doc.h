#pragma once
// The document writer through which every byte of the intermediate file passes. Elements are added in
// document order, so the document is serialised as it is built (with libxml2's escaping, byte for byte
// what its text writer makes) in CP932; no tree of the whole document is kept. The bytes
// are held in memory until the document is saved, or, once StreamToFile named the file, go into a
// temporary file beside it through a bounded buffer.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_file.h"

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
    struct Name;
    struct OpenElement {
        std::uint64_t id;
        const Name* name;  // into the checked names, whose nodes never move
        bool hasContent;   // its start tag has been ended with ">"
    };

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

    // From now on the document goes into a temporary file beside `fileName` as it grows, so memory
    // stays bounded whatever its size; SaveToFile with the same name then completes it and renames it
    // over the target. Nothing is reported here: a failure to make or write the temporary file is
    // raised by that SaveToFile, as a save of the document held in memory would raise it. Until then,
    // and when the document is destroyed unsaved, the temporary file is removed and the target is
    // untouched.
    void StreamToFile(const std::string& fileName);
    void StreamToFile(const std::string& fileName, WriteFunction write);

    // Where the document stands; Rewind drops everything added after it, also what a streamed
    // document already wrote to its temporary file, and reopens the elements open at the mark.
    class Mark {
        friend class TXmlSaveDoc;
        std::uint64_t bytes_ = 0;
        std::uint64_t lastId_ = 0;
        std::vector<OpenElement> open_;
    };
    Mark MarkPosition();
    void Rewind(const Mark& mark);

    // The whole file as it would be saved: declaration and CP932 bytes, the open elements closed.
    // Saving leaves the writer as it was, so more elements may still be added. A streamed document
    // has its bytes in the file: EXmlSaveError.
    std::string SaveToBytes() const;
    // Writes a temporary file beside `fileName` and renames it over the target, so a failure leaves no
    // file behind and an existing file untouched. Throws EXmlSaveError. A streamed document is
    // completed in its temporary file and cannot grow any more.
    // A target that is not a regular file is refused; `mayCommit`, asked before the rename, can still
    // refuse the file (FileCommitRefused), which then leaves nothing behind.
    void SaveToFile(const std::string& fileName) const;
    void SaveToFile(const std::string& fileName, const WriteFunction& write,
                    const std::function<bool()>& mayCommit = {}) const;

    // SaveToFile in two steps: the file complete and durable under its temporary name, then
    // renamed over the target. Until the commit, the target is untouched and dropping the returned
    // writer removes the file.
    std::unique_ptr<AtomicFileWriter> CompleteFile(const std::string& fileName, const WriteFunction& write) const;
    static void CommitFile(AtomicFileWriter& file, const std::function<bool()>& mayCommit = {});

    TXmlNode RootNode() const;

    // A text or attribute value holding a character XML 1.0 cannot hold (a C0 control other than
    // tab, line feed and carriage return; U+FFFE, U+FFFF) is written with a blank for each, so the
    // file stays well-formed. The names of the elements so changed ("element@attribute" for an
    // attribute) since the last call, in document order.
    std::vector<std::string> TakeReplacedFields();

private:
    struct Stream;
    struct Output;

    const Name& CheckedName(std::string_view name, const char* what);
    TXmlNode Open(TXmlNode parent, std::string_view name, std::string_view attrValue, std::string_view attrName);
    std::string Declaration() const;
    std::string Finish() const;

    std::string version_;
    std::string standalone_;
    std::string encoding_;
    std::unique_ptr<Stream> stream_;
};

}  // namespace rendo
