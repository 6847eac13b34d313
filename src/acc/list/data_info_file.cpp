/*
 * Reads and writes the INI information file of a data folder through IniFile. ReadDataInfoFile
 * fills a TDataInfomationRec from the status and information sections, falling back to defaults on
 * bad values. WriteDataInfoFile rewrites whole sections from a record, while WriteDataStateFile
 * changes only the status and operator keys, one key per file write. Text is passed through CP932
 * before it is written, and write failures come back as false with an InfoFileFailure, not as
 * exceptions.
 */
#include "acc/list/data_info_file.h"

#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

#include "acc/records/data_version.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"

namespace rendo {

namespace {

// A value outside 0..255 reads as the default, so STATUS=300 gives 1, as a missing key does.
std::uint8_t ReadByte(const IniFile& ini, std::string_view section, std::string_view key, std::uint8_t def) {
    auto v = ini.ReadInteger(section, key, def);
    return (v < 0 || v > std::numeric_limits<std::uint8_t>::max()) ? def : static_cast<std::uint8_t>(v);
}

// A value outside the int32 range reads as 0, the same as a missing key.
std::int32_t ReadInt32(const IniFile& ini, std::string_view section, std::string_view key) {
    auto v = ini.ReadInteger(section, key, 0);
    return (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
               ? 0
               : static_cast<std::int32_t>(v);
}

// The section is erased first, so operator keys from an earlier mark vanish when the new record's
// operator code is 0.
void WriteStatus(IniFile& ini, const TDataInfomationRec& rec) {
    const auto s = kDataStsSection;
    ini.EraseSection(s);
    ini.WriteInteger(s, "STATUS", rec.State);
    if (rec.OpCode != 0) {
        ini.WriteInteger(s, "OPCODE", rec.OpCode);
        ini.WriteString(s, "OPERATOR", rec.OpName);
    }
    ini.WriteInteger(s, "SHARE_STATUS", rec.ShareState);
    if (rec.ShareOpCode != 0) {
        ini.WriteInteger(s, "SHARE_OPCODE", rec.ShareOpCode);
        ini.WriteString(s, "SHARE_OPERATOR", rec.ShareOpName);
    }
    ini.WriteInteger(s, "UPDATE_LOCK", rec.UpdateLock);
    ini.WriteInteger(s, "READ_ONLY", rec.ReadOnly);
}

void WriteInfo(IniFile& ini, const TDataInfomationRec& rec) {
    const auto s = kDataInfoSection;
    ini.EraseSection(s);
    ini.WriteString(s, "DATALISTNAME", rec.DataName);
    ini.WriteString(s, "CODE", rec.DataCode);
    ini.WriteInteger(s, "DATAKBN", rec.DataKind);
    ini.WriteInteger(s, "CODEKBN", rec.CodeType);
    ini.WriteString(s, "SHOUGOU", rec.CompanyName);
    ini.WriteString(s, "KANA", rec.CompanyKana);
    ini.WriteInteger(s, "NENDO", rec.Nendo);
    ini.WriteString(s, "KISHU", rec.Kishu);
    ini.WriteString(s, "KIMATU", rec.Kimatu);
    ini.WriteInteger(s, "TANTO", rec.Tantou);
    ini.WriteInteger(s, "SITEN", rec.Siten);
    ini.WriteInteger(s, "SITENCNT", rec.SitenCount);
    ini.WriteInteger(s, "BUMON", rec.Bumon);
    ini.WriteInteger(s, "BUMONCNT", rec.BumonCount);
    ini.WriteInteger(s, "SIWAKE", rec.SiwakeCount);
    ini.WriteInteger(s, "TOTALSIWAKE", rec.TotalSiwakeCount);
    // The three version parts are stored as one text, which ReadDataInfoFile splits again with
    // TDataVersion::Parse.
    ini.WriteString(s, "VERSION1", TDataVersion{rec.VerMajor, rec.VerMinor1, rec.VerMinor2}.Text());
    ini.WriteString(s, "VERSION2", rec.EditionName);
    ini.WriteInteger(s, "GASSANKBN", rec.GassanKind);
    ini.WriteInteger(s, "USEMYNUMBER", rec.UseMyNumber);
    ini.WriteInteger(s, "CLOUD_SHARE", rec.CloudShare);
}

// Text that CP932 cannot hold is written with "?" rather than losing the whole write.
std::string Storable(std::string_view utf8) {
    return Cp932ToUtf8(Utf8ToCp932(utf8, InvalidText::Replace), InvalidText::Replace);
}

// A copy of the record with its nine text fields made storable; the numeric fields pass unchanged.
TDataInfomationRec StorableRec(TDataInfomationRec rec) {
    for (auto* text : {&rec.OpName, &rec.ShareOpName, &rec.DataName, &rec.DataCode, &rec.CompanyName,
                       &rec.CompanyKana, &rec.Kishu, &rec.Kimatu, &rec.EditionName}) {
        *text = Storable(*text);
    }
    return rec;
}

}  // namespace

// For folder "/d/a" and "ovacc.fdb" this gives "/d/a/ovacc.ini". A trailing slash is not doubled,
// and an empty folder gives the bare name.
std::string DataInfoFilePath(std::string_view folder, std::string_view dataFileName) {
    std::filesystem::path name{std::string(dataFileName)};
    name.replace_extension(".ini");
    std::string path{folder};
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name.string();
}

TDataInfomationRec ReadDataInfoFile(const std::string& path) {
    TDataInfomationRec rec;
    try {
        IniFile ini(path);
        const auto st = kDataStsSection;
        // STATUS and SHARE_STATUS default to 1 when absent; the other numbers default to 0.
        rec.State = ReadByte(ini, st, "STATUS", 1);
        rec.OpCode = ReadInt32(ini, st, "OPCODE");
        rec.OpName = ini.ReadString(st, "OPERATOR");
        rec.ShareState = ReadByte(ini, st, "SHARE_STATUS", 1);
        rec.ShareOpCode = ReadInt32(ini, st, "SHARE_OPCODE");
        rec.ShareOpName = ini.ReadString(st, "SHARE_OPERATOR");
        rec.UpdateLock = ReadInt32(ini, st, "UPDATE_LOCK");
        rec.ReadOnly = ReadInt32(ini, st, "READ_ONLY");

        const auto in = kDataInfoSection;
        rec.DataName = ini.ReadString(in, "DATALISTNAME");
        rec.DataCode = ini.ReadString(in, "CODE");
        rec.DataKind = ReadInt32(ini, in, "DATAKBN");
        rec.CodeType = ReadInt32(ini, in, "CODEKBN");
        rec.CompanyName = ini.ReadString(in, "SHOUGOU");
        rec.CompanyKana = ini.ReadString(in, "KANA");
        rec.Nendo = ReadInt32(ini, in, "NENDO");
        rec.Kishu = ini.ReadString(in, "KISHU");
        rec.Kimatu = ini.ReadString(in, "KIMATU");
        rec.Tantou = ReadInt32(ini, in, "TANTO");
        rec.Siten = ReadInt32(ini, in, "SITEN");
        rec.SitenCount = ReadInt32(ini, in, "SITENCNT");
        rec.Bumon = ReadInt32(ini, in, "BUMON");
        rec.BumonCount = ReadInt32(ini, in, "BUMONCNT");
        rec.SiwakeCount = ReadInt32(ini, in, "SIWAKE");
        rec.TotalSiwakeCount = ReadInt32(ini, in, "TOTALSIWAKE");
        auto v = TDataVersion::Parse(ini.ReadString(in, "VERSION1"));
        rec.VerMajor = v.Major;
        rec.VerMinor1 = v.Minor1;
        rec.VerMinor2 = v.Minor2;
        rec.EditionName = ini.ReadString(in, "VERSION2");
        rec.GassanKind = ReadByte(ini, in, "GASSANKBN", 0);
        rec.UseMyNumber = ReadInt32(ini, in, "USEMYNUMBER");
        rec.CloudShare = ReadByte(ini, in, "CLOUD_SHARE", 0);
    } catch (const std::exception&) {
        // A failure part-way through discards the fields already read, so a half-read record is
        // never returned.
        rec = TDataInfomationRec{};
    }
    if (rec.DataName.empty()) rec.DataName = rec.CompanyName;
    return rec;
}

// The information file is rewritten at every mark and release. Its content is synced before the
// rename, its folder not after: a machine that crashes may bring back the file as it was before,
// which is at worst a mark that --recover clears, as after any crash during use.
namespace {

// Always returns false so a catch block can return it directly; Read separates failing to read the
// existing file from failing to write it.
bool Failed(const std::exception& e, InfoFileFailure* failure) {
    if (failure != nullptr) {
        failure->Read = dynamic_cast<const IniFileReadError*>(&e) != nullptr;
        failure->Text = e.what();
    }
    return false;
}

}  // namespace

bool WriteDataInfoFile(const std::string& path, std::string_view section, const TDataInfomationRec& rec,
                       InfoFileFailure* failure) {
    try {
        IniFile ini(path);
        ini.SetRenameNotDurable();
        // Text is made CP932-storable before the sections are built, so an unmappable character
        // cannot fail the write.
        const auto stored = StorableRec(rec);
        // A section name that is neither empty nor one of the two writes nothing.
        if (section.empty() || section == kDataStsSection) WriteStatus(ini, stored);
        if (section.empty() || section == kDataInfoSection) WriteInfo(ini, stored);
        // Marking a data in use again that is marked so already changes nothing.
        ini.UpdateFileIfChanged();
        return true;
    } catch (const std::exception& e) {
        return Failed(e, failure);
    }
}

bool WriteDataStateFile(const std::string& path, std::uint8_t state, std::int32_t opCode, std::string_view opName,
                        bool shared, InfoFileFailure* failure) {
    const auto s = kDataStsSection;
    const std::string statusKey = shared ? "SHARE_STATUS" : "STATUS";
    const std::string codeKey = shared ? "SHARE_OPCODE" : "OPCODE";
    const std::string nameKey = shared ? "SHARE_OPERATOR" : "OPERATOR";
    // One key per write, with a short pause, as the package's own tools do.
    auto oneKey = [&](auto change) {
        // Each key reopens the file, writes and saves it, then waits 10 ms. A failure after the
        // first write leaves the keys already saved on disk.
        IniFile ini(path);
        ini.SetRenameNotDurable();
        change(ini);
        ini.UpdateFile();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    try {
        oneKey([&](IniFile& ini) { ini.WriteInteger(s, statusKey, state); });
        // Freeing deletes the operator code and name, and any other state writes them; both
        // branches make three file writes.
        if (state == DataState::Free) {
            oneKey([&](IniFile& ini) { ini.DeleteKey(s, codeKey); });
            oneKey([&](IniFile& ini) { ini.DeleteKey(s, nameKey); });
        } else {
            oneKey([&](IniFile& ini) { ini.WriteInteger(s, codeKey, opCode); });
            oneKey([&](IniFile& ini) { ini.WriteString(s, nameKey, Storable(opName)); });
        }
        return true;
    } catch (const std::exception& e) {
        return Failed(e, failure);
    }
}

}  // namespace rendo
