#include "export/xml_save_doc.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/cp932.h"
#include "platform/system_error_text.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";

// The file's bytes without the declaration, back in UTF-8.
std::string Body(const std::string& cp932File) {
    EXPECT_EQ(cp932File.substr(0, kDeclaration.size()), kDeclaration);
    return Cp932ToUtf8(cp932File.substr(kDeclaration.size()));
}

// Parses a saved file the way a reader of the intermediate file would: CP932 bytes decoded first.
struct ParsedFile {
    explicit ParsedFile(const std::string& cp932File) {
        const std::string utf8 = Cp932ToUtf8(cp932File);
        doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                            XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    }
    ~ParsedFile() { xmlFreeDoc(doc); }
    ParsedFile(const ParsedFile&) = delete;
    ParsedFile& operator=(const ParsedFile&) = delete;

    // Text of the first element named `name` below the root, found depth first.
    std::string Text(const char* name) const { return Find(xmlDocGetRootElement(doc), name); }
    static std::string Find(xmlNodePtr n, const char* name) {
        for (; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(n->name, reinterpret_cast<const xmlChar*>(name))) {
                xmlChar* c = xmlNodeGetContent(n);
                std::string s(reinterpret_cast<const char*>(c));
                xmlFree(c);
                return s;
            }
            std::string inner = Find(n->children, name);
            if (!inner.empty()) return inner;
        }
        return {};
    }

    xmlDocPtr doc = nullptr;
};

TEST(XmlSaveDoc, EscapeTextReplacesEachSpecialCharacterAmpersandFirst) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"株式会社 匠星", "株式会社 匠星"},
        {"&", "&amp;"},
        {"<", "&lt;"},
        {">", "&gt;"},
        {"\"", "&quot;"},
        {"'", "&apos;"},
        {"&amp;", "&amp;amp;"},  // an entity name after "&" is not taken as an entity
        {"&lt;x>", "&amp;lt;x&gt;"},
        {"A&B <\"C\"> 'D'", "A&amp;B &lt;&quot;C&quot;&gt; &apos;D&apos;"},
    };
    for (const auto& c : cases) EXPECT_EQ(TXmlSaveDoc::EscapeText(c.in), c.out) << c.in;
}

TEST(XmlSaveDoc, EmptyDocumentIsDeclarationAndEmptyRoot) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootNode("REPORT", "");
    EXPECT_EQ(doc.SaveToBytes(), kDeclaration + "<REPORT/>\n");
}

TEST(XmlSaveDoc, StandaloneIsWrittenOnlyWhenGiven) {
    TXmlSaveDoc doc("1.0", "yes", "Shift_JIS");
    doc.CreateRootNode("R", "");
    EXPECT_EQ(doc.SaveToBytes(), "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\n<R/>\n");
}

TEST(XmlSaveDoc, NodesFollowCallOrderWithoutWhitespace) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("REPORT", "urn:x");
    TXmlNode a = doc.AddNode(root, "A", "", "");
    doc.AddTextNode(a, "EMPTY", "", "", "");
    doc.AddTextNode(a, "NOATTR", "ignored", "", "t");
    doc.AddTextNode(a, "ROW", "1", "line", "v");
    doc.AddNode(nullptr, "B", "2", "line");  // no parent: after the root's existing children
    EXPECT_EQ(
        Body(doc.SaveToBytes()),
        "<REPORT xmlns=\"urn:x\"><A><EMPTY/><NOATTR>t</NOATTR><ROW line=\"1\">v</ROW></A><B line=\"2\"/></REPORT>\n");
}

TEST(XmlSaveDoc, ValuesAreEscapedTwiceAndReadBackAsEntityText) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("REPORT", "");
    doc.AddTextNode(root, "NAME", "a&b", "attr", "A&B <x>");
    const std::string bytes = doc.SaveToBytes();
    EXPECT_EQ(Body(bytes), "<REPORT><NAME attr=\"a&amp;amp;b\">A&amp;amp;B &amp;lt;x&amp;gt;</NAME></REPORT>\n");

    ParsedFile parsed(bytes);
    ASSERT_NE(parsed.doc, nullptr);
    EXPECT_EQ(parsed.Text("NAME"), "A&amp;B &lt;x&gt;");
    xmlChar* attr = xmlGetProp(xmlDocGetRootElement(parsed.doc)->children, reinterpret_cast<const xmlChar*>("attr"));
    EXPECT_STREQ(reinterpret_cast<const char*>(attr), "a&amp;b");
    xmlFree(attr);
}

// A cell without an attribute is written whole, one with an attribute through the open element:
// both must escape the same text to the same bytes.
TEST(XmlSaveDoc, CellsWithAndWithoutAttributeEscapeAlike) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("R", "");
    const std::string text = "A&B\r<'\"> 漢\n\t";
    doc.AddTextNode(root, "T", "", "", text);
    doc.AddTextNode(root, "T", "1", "n", text);
    doc.AddTextNode(doc.AddNode(root, "P"), "T", "", "", "");
    const std::string body = Body(doc.SaveToBytes());
    const std::string escaped = "A&amp;amp;B&#13;&amp;lt;&amp;apos;&amp;quot;&amp;gt; 漢\n\t";
    EXPECT_EQ(body, "<R><T>" + escaped + "</T><T n=\"1\">" + escaped + "</T><P><T/></P></R>\n");
}

TEST(XmlSaveDoc, FileHoldsCp932BytesNotCharacterReferences) {
    TempDir dir;
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("REPORT", "");
    const std::string name = "匠星～商事\\ｶﾌﾞ";
    doc.AddTextNode(root, "KOMONSAKINAME", "", "", name);
    doc.SaveToFile(dir / "out.xml");

    const std::string bytes = ReadBytes(dir / "out.xml");
    EXPECT_EQ(bytes.substr(0, kDeclaration.size()), kDeclaration);
    EXPECT_EQ(bytes.find("&#"), std::string::npos);
    EXPECT_NE(bytes.find("\x81\x60"), std::string::npos);                    // "～"
    EXPECT_NE(bytes.find("\x81\x60\x8f\xa4\x8e\x96\\"), std::string::npos);  // "～商事\" with 0x5C
    EXPECT_NE(bytes.find("\xb6\xcc\xde"), std::string::npos);                // half-width katakana, one byte each
    EXPECT_EQ(ParsedFile(bytes).Text("KOMONSAKINAME"), name);
}

TEST(XmlSaveDoc, ChunkBoundariesInsideCharactersKeepTheText) {
    // Far more than the serialiser's buffer, so its chunks end inside multi-byte characters.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += (i % 3 == 0) ? "a漢" : "～ｱ";
    TXmlSaveDoc doc;
    doc.AddTextNode(doc.CreateRootNode("R", ""), "T", "", "", text);
    EXPECT_EQ(doc.SaveToBytes(), kDeclaration + Utf8ToCp932("<R><T>" + text + "</T></R>\n"));
}

TEST(XmlSaveDoc, InvalidNamesAreRefused) {
    TXmlSaveDoc doc;
    EXPECT_THROW(doc.AddNode(nullptr, "A", "", ""), EXmlSaveError);  // no root yet
    TXmlNode root = doc.CreateRootNode("R", "");
    EXPECT_THROW(doc.AddNode(root, "1BAD", "", ""), EXmlSaveError);
    EXPECT_THROW(doc.AddNode(root, "A&B", "", ""), EXmlSaveError);
    EXPECT_THROW(doc.AddTextNode(root, "A", "v", "bad name", "t"), EXmlSaveError);
}

TEST(XmlSaveDoc, AttributeValuesKeepTheirCharactersAndEscapeWhitespace) {
    TXmlSaveDoc doc;
    doc.AddNode(doc.CreateRootNode("R", ""), "A", "匠星～\t改\n行", "name");
    const std::string bytes = doc.SaveToBytes();
    EXPECT_EQ(bytes.find("&#x"), std::string::npos);
    EXPECT_EQ(Body(bytes), "<R><A name=\"匠星～&#9;改&#10;行\"/></R>\n");
}

// Text of the ledger can hold control characters; the file must still parse.
TEST(XmlSaveDoc, CharactersXmlCannotHoldBecomeBlanksAndAreReported) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("A\x01" "B"), "A B"},
        {std::string("\x1B[0m"), " [0m"},
        {std::string("N\0L", 3), "N L"},
        {"\xEF\xBF\xBE\xEF\xBF\xBFx", "  x"},
        {"tab\tlf\ncr\r～", "tab\tlf\ncr\r～"},  // allowed: kept as they are
        {"tab\tbell\a", "tab\tbell "},              // and kept beside one that is not
        {std::string("\r\n\x02\t\xEF\xBF\xBF"), "\r\n \t "},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        TXmlSaveDoc doc;
        const TXmlNode root = doc.CreateRootNode("R", "");
        doc.AddTextNode(root, "NAME", "", "", text);
        doc.AddTextNode(root, "LINE", text, "no", "x");
        const bool changed = text != expected;
        const std::vector<std::string> replaced = changed ? std::vector<std::string>{"NAME", "LINE@no"}
                                                          : std::vector<std::string>{};
        EXPECT_EQ(doc.TakeReplacedFields(), replaced);
        EXPECT_TRUE(doc.TakeReplacedFields().empty());
        const std::string bytes = doc.SaveToBytes();
        const ParsedFile parsed(bytes);
        ASSERT_NE(parsed.doc, nullptr);
        EXPECT_EQ(parsed.Text("NAME"), expected);
    }
}

TEST(XmlSaveDoc, AddingToAClosedElementIsRefusedAndChangesNothing) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("R", "");
    EXPECT_THROW(doc.CreateRootNode("R2", ""), EXmlSaveError);
    TXmlNode first = doc.AddNode(root, "FIRST", "", "");
    TXmlNode inner = doc.AddNode(first, "INNER", "", "");
    doc.AddNode(root, "SECOND", "", "");  // closes FIRST and INNER
    for (TXmlNode closed : {first, inner}) {
        try {
            doc.AddTextNode(closed, "LATE", "", "", "x");
            FAIL() << "an add below a closed element must fail";
        } catch (const EXmlSaveError& e) {
            EXPECT_NE(std::string(e.what()).find("LATE"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("閉じています"), std::string::npos) << e.what();
        }
    }
    TXmlSaveDoc other;
    TXmlNode foreign = other.CreateRootNode("O", "");
    for (int i = 0; i < 5; ++i) foreign = other.AddNode(foreign, "N", "", "");
    EXPECT_THROW(doc.AddNode(foreign, "X", "", ""), EXmlSaveError);  // an id this document never gave

    doc.AddTextNode(nullptr, "THIRD", "", "", "t");
    EXPECT_EQ(Body(doc.SaveToBytes()), "<R><FIRST><INNER/></FIRST><SECOND/><THIRD>t</THIRD></R>\n");
}

TEST(XmlSaveDoc, SavingClosesACopyAndTheDocumentGrowsOn) {
    TXmlSaveDoc doc;
    EXPECT_FALSE(doc.RootNode());
    TXmlNode root = doc.CreateRootNode("R", "");
    EXPECT_EQ(doc.RootNode(), root);
    TXmlNode a = doc.AddNode(root, "A", "1", "n");
    EXPECT_EQ(Body(doc.SaveToBytes()), "<R><A n=\"1\"/></R>\n");
    doc.AddTextNode(a, "T", "", "", "v");
    EXPECT_EQ(Body(doc.SaveToBytes()), "<R><A n=\"1\"><T>v</T></A></R>\n");
    doc.AddNode(a, "B", "", "");
    EXPECT_EQ(Body(doc.SaveToBytes()), "<R><A n=\"1\"><T>v</T><B/></A></R>\n");
}

// Many megabytes, so the output is converted in many chunks, and split characters meet chunk ends;
// handles of the outer elements still work after tens of thousands of adds.
TEST(XmlSaveDoc, LargeDocumentMatchesItsTextAndKeepsOuterHandles) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRootNode("REPORT", "");
    TXmlNode data = doc.AddNode(root, "DATA", "", "");
    std::string expected = "<REPORT><DATA>";
    for (int form = 0; form < 2; ++form) {
        TXmlNode f = doc.AddNode(data, "FORM", std::to_string(form), "no");
        expected += "<FORM no=\"" + std::to_string(form) + "\">";
        for (int i = 0; i < 4000; ++i) {
            const std::string line = std::to_string(i + 1);
            std::string name0;
            for (int r = 0; r < 40; ++r) name0 += "資産" + line + "号～ｱ";
            TXmlNode row = doc.AddNode(f, "ROW", line, "line");
            expected += "<ROW line=\"" + line + "\">";
            for (int c = 0; c < 6; ++c) {
                const std::string name = "C" + std::to_string(c);
                const std::string text = c == 0 ? name0 : c == 5 ? "" : line + "&" + std::to_string(c);
                doc.AddTextNode(row, name, "", "", text);
                // The writer's escaping, then the serialiser's: "&" twice.
                const std::string written = TXmlSaveDoc::EscapeText(TXmlSaveDoc::EscapeText(text));
                expected += text.empty() ? "<" + name + "/>" : "<" + name + ">" + written + "</" + name + ">";
            }
            expected += "</ROW>";
        }
        expected += "</FORM>";
    }
    doc.AddTextNode(data, "END", "", "", "終");
    doc.AddTextNode(nullptr, "AFTER", "", "", "");
    expected += "<END>終</END></DATA><AFTER/></REPORT>\n";
    const std::string bytes = doc.SaveToBytes();
    ASSERT_GT(bytes.size(), 4u << 20);                           // more than one block of CP932 bytes
    EXPECT_TRUE(bytes == kDeclaration + Utf8ToCp932(expected));  // no dump of megabytes on failure
}

class XmlSaveDocFile : public ::testing::Test {
protected:
    XmlSaveDocFile() {
        TXmlNode root = doc.CreateRootNode("REPORT", "");
        doc.AddTextNode(root, "NAME", "", "", "新しい内容");
        WriteBytes(target, oldContent);
    }

    // The failed save left the old file as it was and nothing else in the folder.
    void ExpectOldFileOnly() {
        EXPECT_EQ(ReadBytes(target), oldContent);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.xml"});
    }

    TempDir dir;
    const std::string target = dir / "out.xml";
    const std::string oldContent = std::string(20000, 'x');  // longer than the new file
    TXmlSaveDoc doc;
};

TEST_F(XmlSaveDocFile, SaveReplacesExistingFileCompletely) {
    doc.SaveToFile(target);
    EXPECT_EQ(ReadBytes(target), doc.SaveToBytes());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.xml"});
}

TEST_F(XmlSaveDocFile, FailingDiskLeavesOldFileUntouched) {
    std::size_t written = 0;
    const auto failInBody = [&written](int fd, const void* data, std::size_t size) -> ssize_t {
        if (written >= 60) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min<std::size_t>(size, 60 - written);
        written += n;
        return ::write(fd, data, n);
    };
    try {
        doc.SaveToFile(target, failInBody);
        FAIL() << "a full disk must fail the save";
    } catch (const EXmlSaveError& e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(SystemErrorText(ENOSPC)), std::string::npos);  // in Japanese
    }
    ExpectOldFileOnly();
}

TEST_F(XmlSaveDocFile, TextOutsideCp932FailsAndLeavesOldFileUntouched) {
    doc.AddTextNode(nullptr, "EMOJI", "", "", "\xF0\x9F\x98\x80");
    EXPECT_THROW(doc.SaveToFile(target), EXmlSaveError);
    ExpectOldFileOnly();
}

// Names are converted once, when first seen: a Japanese name is written in CP932 wherever it stands,
// and a name CP932 cannot hold fails the save only if it is written.
TEST_F(XmlSaveDocFile, NamesOutsideAsciiAreWrittenInCp932OrFailTheSave) {
    TXmlSaveDoc named;
    const TXmlNode root = named.CreateRootNode("帳票");
    const TXmlNode row = named.AddNode(root, "行", "一", "番号");
    named.AddTextNode(row, "金額", "", "", "100");
    named.AddTextNode(row, "空", "", "", "");
    EXPECT_EQ(named.SaveToBytes(),
              kDeclaration + Utf8ToCp932("<帳票><行 番号=\"一\"><金額>100</金額><空/></行></帳票>\n"));

    doc.AddTextNode(nullptr, "A한", "", "", "x");  // a letter of an XML name that CP932 lacks
    try {
        doc.SaveToFile(target);
        FAIL() << "a name outside CP932 must fail the save";
    } catch (const EXmlSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("Shift_JIS で保存できない文字があります。"), std::string::npos);
    }
    ExpectOldFileOnly();
}

TEST_F(XmlSaveDocFile, TextOutsideCp932EarlyInALargeDocumentFailsOnlyTheSave) {
    doc.AddTextNode(nullptr, "EMOJI", "", "", "\xF0\x9F\x98\x80");
    for (int i = 0; i < 50000; ++i) doc.AddTextNode(nullptr, "PAD", "", "", "漢字の詰め物");
    EXPECT_THROW(doc.SaveToBytes(), EXmlSaveError);
    EXPECT_THROW(doc.SaveToFile(target), EXmlSaveError);
    ExpectOldFileOnly();
}

TEST_F(XmlSaveDocFile, UnusableTargetsFailWithoutLeavingFiles) {
    EXPECT_THROW(doc.SaveToFile(dir / "missing/out.xml"), EXmlSaveError);
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(doc.SaveToFile(dir / "folder"), EXmlSaveError);
    EXPECT_THROW(doc.SaveToFile(""), EXmlSaveError);
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_EQ(ReadBytes(target), oldContent);
}

// Documents streamed into their file: the same bytes as a save of the document held in memory, with
// the target replaced only by the save.
class XmlSaveDocStream : public XmlSaveDocFile {
protected:
    // Rows enough for several megabytes: more than the writer buffers before it writes.
    static void AddRows(TXmlSaveDoc& d, TXmlNode parent, int rows) {
        for (int i = 0; i < rows; ++i) {
            const TXmlNode row = d.AddNode(parent, "ROW", std::to_string(i + 1), "line");
            d.AddTextNode(row, "NAME", "", "", "資産" + std::to_string(i) + "号～機械装置一式");
            d.AddTextNode(row, "AMOUNT", "", "", std::to_string(1000 * i) + "&");
            d.AddTextNode(row, "EMPTY", "", "", "");
        }
    }
    static constexpr int kManyRows = 60000;  // about 6 MiB

    // Files in the folder other than the target: the temporary file while streaming.
    std::size_t OtherFiles() const { return dir.Entries().size() - 1; }
};

TEST_F(XmlSaveDocStream, SameBytesAsTheSaveAndTheTargetReplacedOnlyBySaving) {
    TXmlSaveDoc streamed;
    streamed.StreamToFile(target);
    for (TXmlSaveDoc* d : {&doc, &streamed}) {
        if (d == &streamed) {
            const TXmlNode root = d->CreateRootNode("REPORT", "");
            d->AddTextNode(root, "NAME", "", "", "新しい内容");
        }
        AddRows(*d, d->AddNode(nullptr, "DATA"), kManyRows);
    }
    EXPECT_EQ(ReadBytes(target), oldContent);
    EXPECT_EQ(OtherFiles(), 1u);  // the temporary file, already holding most of the document
    streamed.SaveToFile(target);
    const std::string expected = doc.SaveToBytes();
    ASSERT_GT(expected.size(), 4u << 20);
    EXPECT_TRUE(ReadBytes(target) == expected);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.xml"});
    EXPECT_THROW(streamed.SaveToFile(target), EXmlSaveError);  // completed: nothing more to save
    EXPECT_THROW(streamed.SaveToBytes(), EXmlSaveError);
}

TEST_F(XmlSaveDocStream, UnsavedOrFailedStreamsLeaveTheOldFileAlone) {
    {
        TXmlSaveDoc dropped;
        dropped.StreamToFile(target);
        AddRows(dropped, dropped.CreateRootNode("R"), kManyRows);
        EXPECT_EQ(OtherFiles(), 1u);
    }
    ExpectOldFileOnly();

    // A disk that fills up after a few megabytes: the adds go on, the save reports it.
    std::size_t written = 0;
    TXmlSaveDoc full;
    full.StreamToFile(target, [&written](int fd, const void* data, std::size_t size) -> ssize_t {
        if (written + size > (5u << 20)) {
            errno = ENOSPC;
            return -1;
        }
        written += size;
        return ::write(fd, data, size);
    });
    AddRows(full, full.CreateRootNode("R"), kManyRows);
    try {
        full.SaveToFile(target);
        ADD_FAILURE() << "a full disk must fail the save";
    } catch (const EXmlSaveError& e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(SystemErrorText(ENOSPC)), std::string::npos);
    }
    ExpectOldFileOnly();

    // A target whose folder is missing fails at the save, as a save of a document in memory does.
    TXmlSaveDoc missing;
    missing.StreamToFile(dir / "missing/out.xml");
    AddRows(missing, missing.CreateRootNode("R"), kManyRows);
    EXPECT_THROW(missing.SaveToFile(dir / "missing/out.xml"), EXmlSaveError);
    TXmlSaveDoc other;
    other.StreamToFile(target);
    EXPECT_THROW(other.SaveToFile(dir / "other.xml"), EXmlSaveError);
    ExpectOldFileOnly();
}

// What a failed step added is taken back, in memory and from the file it already reached.
TEST_F(XmlSaveDocStream, RewindDropsWhatWasAddedAfterTheMark) {
    for (const int rows : {10, kManyRows}) {
        SCOPED_TRACE(rows);
        TXmlSaveDoc d;
        d.StreamToFile(target);
        const TXmlNode root = d.CreateRootNode("REPORT");
        const TXmlNode basic = d.AddNode(root, "BASIC");
        d.AddTextNode(basic, "NAME", "", "", "名前");
        const TXmlSaveDoc::Mark mark = d.MarkPosition();
        AddRows(d, d.AddNode(nullptr, "DATA"), rows);  // closes BASIC
        d.Rewind(mark);
        d.AddTextNode(basic, "AFTER", "", "", "後");  // BASIC is open again
        d.AddTextNode(nullptr, "DATA", "", "", "");
        d.SaveToFile(target);
        EXPECT_EQ(Body(ReadBytes(target)), "<REPORT><BASIC><NAME>名前</NAME><AFTER>後</AFTER></BASIC><DATA/></REPORT>\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.xml"});
    }
}

}  // namespace
}  // namespace rendo
