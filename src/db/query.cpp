/*
 * Turns SQL with ":NAME" parameters into engine statements, runs them, and presents each fetched
 * row as Field values. Sync reparses the text only when it changes. Prepare then prepares and
 * describes the statement, taking a statement kept on the attachment when there is one. Run builds
 * the input message by choosing a wire type for each parameter (ChooseWire, BuildInput) and then
 * opens a cursor or executes the statement, and FillFields decodes each row buffer into the
 * fields. Select formats learned over the network are kept process-wide by file name and text, so
 * a later singleton can run without a prepare. Text crosses the wire as CP932 and reaches callers
 * as UTF-8.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <utility>

#include "db/fb_common.h"
#include "db/named_params.h"
#include "db/query_impl.h"
#include "platform/cp932.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"

namespace rendo::db {

using namespace Firebird;
using fb::Status;

// ---------------------------------------------------------------- values

struct Field::Value {
    // Which members of Value hold the data depends on the type: bytes for Text and Blob, integer
    // and scale for Integer and Boolean, real for Double, stamp for the date and time types.
    enum class Type { None, Text, Integer, Boolean, Double, Date, Time, Timestamp, Blob };
    Type type = Type::None;
    std::string bytes;  // Text: CP932 as stored; Blob: the blob's bytes
    // Set for blobs of subtype 1, whose bytes AsString converts from CP932; other blobs are
    // returned as raw bytes.
    bool textBlob = false;
    std::int64_t integer = 0;
    int scale = 0;  // Integer: value = integer * 10^scale
    double real = 0;
    Timestamp stamp{};
};

// The row decoder sets a field's null flag through this and everything else through value().
struct FieldAccess {
    static void SetNull(Field& f, bool isNull) { f.null_ = isNull; }
};

namespace {

using Type = Field::Value::Type;

// Day 0 of ISC_DATE: 1858-11-18 encodes as 1 and dates before the zero day come out negative.
constexpr std::chrono::sys_days kDayZero{std::chrono::year{1858} / std::chrono::November / 17};
constexpr std::int64_t kTimeUnitMicros = 100;  // ISC_TIME counts 1/10000 s

ISC_DATE EncodeDate(const Date& d) { return static_cast<ISC_DATE>((std::chrono::sys_days{d} - kDayZero).count()); }
Date DecodeDate(ISC_DATE n) { return Date{kDayZero + std::chrono::days{n}}; }
// Truncates below 100 µs: 1.5 s (1,500,000 µs) becomes 15000 units.
ISC_TIME EncodeTime(std::chrono::microseconds t) { return static_cast<ISC_TIME>(t.count() / kTimeUnitMicros); }
std::chrono::microseconds DecodeTime(ISC_TIME t) { return std::chrono::microseconds{std::int64_t{t} * kTimeUnitMicros}; }

// v * 10^from expressed as an integer of 10^to; exact when gaining digits, rounded half away
// from zero when losing them. nullopt on overflow.
std::optional<std::int64_t> Rescale(std::int64_t v, int from, int to) {
    // Example: Rescale(12345, -2, -4) multiplies twice and gives 1234500. Rescale(12345, -4, -2)
    // divides by 100 with remainder 45, and because 90 < 100 it gives 123. Rescale(-12350, -4, -2)
    // has remainder -50, and because 100 >= 100 it gives -124.
    __int128 x = v;
    for (int k = from; k > to; --k) {
        x *= 10;
        // Checked after every step, so the value never goes past the int64 range before the cast.
        if (x > std::numeric_limits<std::int64_t>::max() || x < std::numeric_limits<std::int64_t>::min())
            return std::nullopt;
    }
    // Dividing only shrinks the value, so this branch cannot overflow.
    if (from < to) {
        __int128 p = 1;
        for (int k = from; k < to; ++k) p *= 10;
        __int128 q = x / p;
        const __int128 r = x % p;
        if (2 * (r < 0 ? -r : r) >= p) q += x < 0 ? -1 : 1;
        x = q;
    }
    return static_cast<std::int64_t>(x);
}

// With a non-negative scale, zeros are appended except to a zero value: (5, 2) gives "500" and (0,
// 2) gives "0". With a negative scale the point is inserted after left-padding: (-5, -2) pads "5"
// to "005" and gives "-0.05".
std::string ScaledToString(std::int64_t v, int scale) {
    if (scale >= 0) {
        std::string s = std::to_string(v);
        if (v != 0) s.append(static_cast<std::size_t>(scale), '0');
        return s;
    }
    const auto digits = static_cast<std::size_t>(-scale);
    const bool neg = v < 0;
    // The negation is done in 128 bits so that INT64_MIN has a magnitude.
    const unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-static_cast<__int128>(v)) : v;
    std::string m = std::to_string(static_cast<unsigned long long>(mag));
    if (m.size() <= digits) m.insert(0, digits + 1 - m.size(), '0');
    m.insert(m.size() - digits, 1, '.');
    return neg ? "-" + m : m;
}

std::string DoubleToString(double d) {
    char buf[64];
    // Writes the shortest text that reads back to the same double.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string IsoDate(const Date& d) {
    std::string s = FormatDate(d);
    // Turns FormatDate's slashes into dashes, the form the server reads as a date literal.
    std::replace(s.begin(), s.end(), '/', '-');
    return s;
}

std::string IsoTimestamp(const Timestamp& t) {
    const std::chrono::hh_mm_ss<std::chrono::microseconds> hms(t.time);
    char buf[32];
    // Four fraction digits, the precision of ISC_TIME: 12:30:05.123456 becomes " 12:30:05.1234".
    std::snprintf(buf, sizeof buf, " %02ld:%02ld:%02ld.%04ld", static_cast<long>(hms.hours().count()),
                  static_cast<long>(hms.minutes().count()), static_cast<long>(hms.seconds().count()),
                  static_cast<long>(hms.subseconds().count() / kTimeUnitMicros));
    return IsoDate(t.date) + buf;
}

// Always throws, so callers can end a switch branch with it.
[[noreturn]] void CannotConvert(const std::string& field, const char* to) {
    fb::ClientError("field \"" + field + "\" cannot be read as " + to);
}

// The field's text; the name is only for the message (built only when there is one to give).
std::string FieldText(std::string_view bytes, const std::string& field) {
    try {
        return Cp932ToUtf8(bytes);
    } catch (const Cp932Error& e) {
        fb::ClientError("field \"" + field + "\": " + e.what());
    }
}

std::string ToCp932(std::string_view utf8, const std::string& what) {
    try {
        return Utf8ToCp932(utf8);
    } catch (const Cp932Error& e) {
        fb::ClientError(what + ": " + e.what());
    }
}

}  // namespace

// ---------------------------------------------------------------- Field

Field::Field(std::string name) : name_(std::move(name)), value_(std::make_unique<Value>()) {}
Field::~Field() = default;
Field::Field(Field&&) noexcept = default;
Field& Field::operator=(Field&&) noexcept = default;

// A null field reads as empty text whatever its type.
std::string Field::AsString() const {
    if (null_) return {};
    const Value& v = *value_;
    switch (v.type) {
        case Type::Text:
            return FieldText(v.bytes, name_);
        case Type::Integer:
            return ScaledToString(v.integer, v.scale);
        case Type::Boolean:
            return v.integer ? "True" : "False";
        case Type::Double:
            return DoubleToString(v.real);
        case Type::Date:
            return FormatDate(v.stamp.date);
        case Type::Time: {
            // Formats the time with the default date and keeps only what follows the first space.
            const std::string s = FormatTimestamp(Timestamp{Date{}, v.stamp.time});
            return s.substr(s.find(' ') + 1);
        }
        case Type::Timestamp:
            return FormatTimestamp(v.stamp);
        case Type::Blob:
            // A text blob is converted from CP932 and any other blob comes back as its raw bytes.
            return v.textBlob ? FieldText(v.bytes, name_) : v.bytes;
        case Type::None:
            break;
    }
    return {};
}

std::int64_t Field::AsInt64() const {
    // Null reads as 0, not as an error; AsCurrency, AsDouble and the date readers likewise return
    // defaults.
    if (null_) return 0;
    const Value& v = *value_;
    switch (v.type) {
        case Type::Integer:
        case Type::Boolean: {
            // Scale is rounded away half away from zero: NUMERIC 12.5, stored as (125, -1), reads
            // as 13.
            const auto r = Rescale(v.integer, v.scale, 0);
            if (!r) CannotConvert(name_, "a 64-bit integer");
            return *r;
        }
        case Type::Double:
            // The negated comparison also rejects NaN; 9.2e18 stays below the int64 maximum, so
            // llround cannot overflow.
            if (!(std::fabs(v.real) < 9.2e18)) CannotConvert(name_, "a 64-bit integer");
            return std::llround(v.real);
        case Type::Text: {
            // Trimming takes off the padding of CHAR columns; the conversion must then consume
            // every remaining byte, so "12a" and an empty value are refused.
            const std::string_view t = Trim(v.bytes, Padding::Spaces);
            std::int64_t out = 0;
            const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) CannotConvert(name_, "an integer");
            return out;
        }
        default:
            CannotConvert(name_, "an integer");
    }
}

// Checks the range after the 64-bit conversion, so a NUMERIC rounds first and is checked second.
std::int32_t Field::AsInteger() const {
    const std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        CannotConvert(name_, "a 32-bit integer");
    return static_cast<std::int32_t>(v);
}

Currency Field::AsCurrency() const {
    if (null_) return Currency{};
    const Value& v = *value_;
    switch (v.type) {
        case Type::Integer: {
            // Currency is held as an integer of ten-thousandths: NUMERIC(9,2) 12.34, stored as
            // (1234, -2), becomes raw 123400.
            const auto r = Rescale(v.integer, v.scale, -4);
            if (!r) CannotConvert(name_, "currency");
            return Currency::FromRaw(*r);
        }
        case Type::Double:
            // The limit keeps the scaled product inside 64 bits and also rejects NaN; Boolean,
            // unlike in AsInt64, is refused.
            if (!(std::fabs(v.real) < 9.2e14)) CannotConvert(name_, "currency");
            return Currency::FromRaw(std::llround(v.real * Currency::kScale));
        case Type::Text: {
            const auto c = Currency::Parse(Trim(v.bytes, Padding::Spaces));
            if (!c) CannotConvert(name_, "currency");
            return *c;
        }
        default:
            CannotConvert(name_, "currency");
    }
}

double Field::AsDouble() const {
    if (null_) return 0;
    const Value& v = *value_;
    switch (v.type) {
        case Type::Integer:
        case Type::Boolean:
            // Inexact for large or finely scaled values; use AsInt64 or AsCurrency when exactness
            // matters.
            return static_cast<double>(v.integer) * std::pow(10.0, v.scale);
        case Type::Double:
            return v.real;
        case Type::Text: {
            const std::string_view t = Trim(v.bytes, Padding::Spaces);
            double out = 0;
            const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
            if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) CannotConvert(name_, "a number");
            return out;
        }
        default:
            CannotConvert(name_, "a number");
    }
}

Date Field::AsDate() const {
    if (null_) return Date{};
    // A Timestamp gives its date part; a Time has no date and is refused.
    if (value_->type == Type::Date || value_->type == Type::Timestamp) return value_->stamp.date;
    CannotConvert(name_, "a date");
}

Timestamp Field::AsDateTime() const {
    if (null_) return Timestamp{};
    const Value& v = *value_;
    // A Date becomes a timestamp at midnight, and a Time comes back with the default date.
    if (v.type == Type::Date) return Timestamp{v.stamp.date, {}};
    if (v.type == Type::Timestamp || v.type == Type::Time) return v.stamp;
    CannotConvert(name_, "a timestamp");
}

std::string Field::AsBlob() const {
    if (null_) return {};
    // Text columns are accepted too and come back as stored, without CP932 conversion.
    if (value_->type == Type::Blob || value_->type == Type::Text) return value_->bytes;
    CannotConvert(name_, "a blob");
}

std::string Field::AsBlobText() const {
    if (null_) return {};
    if (value_->type == Type::Blob || value_->type == Type::Text)
        return FieldText(value_->bytes, name_);
    CannotConvert(name_, "a text blob");
}

// ---------------------------------------------------------------- Param

void Param::SetNull() { kind_ = Kind::Null; }
void Param::SetString(std::string_view utf8) {
    kind_ = Kind::String;
    // Kept as UTF-8; ParamText converts it when the statement runs, so a conversion failure
    // surfaces at execution.
    text_ = std::string(utf8);
}
void Param::SetInteger(std::int32_t v) {
    kind_ = Kind::Integer;
    int_ = v;
}
void Param::SetInt64(std::int64_t v) {
    kind_ = Kind::Int64;
    int_ = v;
}
void Param::SetCurrency(Currency v) {
    kind_ = Kind::Currency;
    // Stored as the raw ten-thousandths, which ParamScaled and ParamText read with scale -4.
    int_ = v.Raw();
}
void Param::SetDouble(double v) {
    kind_ = Kind::Double;
    real_ = v;
}
void Param::SetDate(const Date& v) {
    kind_ = Kind::Date;
    // A date shares stamp_ with DateTime and carries a zero time.
    stamp_ = Timestamp{v, {}};
}
void Param::SetDateTime(const Timestamp& v) {
    kind_ = Kind::DateTime;
    stamp_ = v;
}
void Param::SetBlob(std::string bytes) {
    kind_ = Kind::Blob;
    text_ = std::move(bytes);
}
void Param::SetBlobText(std::string_view utf8) {
    // Converted now so that the caller learns about unconvertible text at the call.
    std::string bytes = ToCp932(utf8, "parameter \"" + name_ + "\"");
    kind_ = Kind::Blob;
    text_ = std::move(bytes);
}

// ---------------------------------------------------------------- Query internals

namespace {

// Drops the low bit of the type code, the engine's nullable flag, so comparisons see the plain
// type.
unsigned BaseType(unsigned t) { return t & ~1u; }

bool IsIntegerType(unsigned t) { return t == SQL_SHORT || t == SQL_LONG || t == SQL_INT64; }
bool IsFloatType(unsigned t) { return t == SQL_FLOAT || t == SQL_DOUBLE || t == SQL_D_FLOAT; }
bool IsTextType(unsigned t) { return t == SQL_TEXT || t == SQL_VARYING; }

// An integer column of the message buffer; NUMERIC keeps its scale for exact reading.
template <class T>
void ReadScaledInteger(Field::Value& v, const unsigned char* p, int scale) {
    T x;
    std::memcpy(&x, p, sizeof x);
    v.type = Type::Integer;
    v.integer = x;
    v.scale = scale;
}

// The type, length, scale and character set one input slot is sent with; changed marks a slot
// whose description BuildInput must rewrite.
struct Wire {
    unsigned type;
    unsigned length;
    int scale;
    unsigned charSet;
    bool changed = false;
};

// The parameter's value as text of the connection's character set.
std::string ParamText(const Param& p) {
    switch (p.kind()) {
        case Param::Kind::String:
            return ToCp932(p.text(), "parameter \"" + p.Name() + "\"");
        case Param::Kind::Blob:
            return p.text();
        case Param::Kind::Integer:
        case Param::Kind::Int64:
            return std::to_string(p.integer());
        case Param::Kind::Currency:
            // Raw 123400 becomes "12.3400".
            return ScaledToString(p.integer(), -4);
        case Param::Kind::Double:
            return DoubleToString(p.real());
        case Param::Kind::Date:
            return IsoDate(p.stamp().date);
        case Param::Kind::DateTime:
            return IsoTimestamp(p.stamp());
        case Param::Kind::Null:
            break;
    }
    return {};
}

// The parameter's value as an integer of 10^scale.
std::int64_t ParamScaled(const Param& p, int scale) {
    std::optional<std::int64_t> r;
    switch (p.kind()) {
        case Param::Kind::Integer:
        case Param::Kind::Int64:
            r = Rescale(p.integer(), 0, scale);
            break;
        case Param::Kind::Currency:
            r = Rescale(p.integer(), -4, scale);
            break;
        case Param::Kind::Double: {
            const double x = p.real() * std::pow(10.0, -scale);
            if (std::fabs(x) < 9.2e18) r = std::llround(x);
            break;
        }
        default:
            break;
    }
    if (!r) fb::ClientError("parameter \"" + p.Name() + "\": value out of range");
    return *r;
}

double ParamDouble(const Param& p) {
    switch (p.kind()) {
        case Param::Kind::Integer:
        case Param::Kind::Int64:
            return static_cast<double>(p.integer());
        case Param::Kind::Currency:
            return static_cast<double>(p.integer()) / Currency::kScale;
        default:
            // Only Double reaches the default here, because ChooseWire gives float slots only to
            // numeric kinds.
            return p.real();
    }
}

// What goes over the wire for a parameter: the described type when the value fits it,
// otherwise the value's own type, which the server then converts.
Wire ChooseWire(Status& st, IMessageMetadata* meta, unsigned i, const Param& p, std::string* text) {
    // Starts from the slot as the prepare described it; become only records a difference, so a
    // value that fits leaves the metadata as it is.
    Wire w{BaseType(meta->getType(st.get(), i)), meta->getLength(st.get(), i), meta->getScale(st.get(), i),
           meta->getCharSet(st.get(), i)};
    const unsigned t = w.type;
    auto become = [&](unsigned type, unsigned length, int scale) {
        w.changed = w.changed || type != w.type || length != w.length || scale != w.scale;
        w.type = type;
        w.length = length;
        w.scale = scale;
    };
    auto asVarying = [&] {
        *text = ParamText(p);
        if (!IsTextType(t)) w.charSet = 0;  // NONE
        // Even empty text is given a length of at least 1; the real byte count goes in the
        // two-byte prefix that BuildInput writes.
        become(SQL_VARYING, std::max<unsigned>(1, static_cast<unsigned>(text->size())), 0);
        w.changed = true;
    };
    // A null value, or a slot with no type of its own, keeps the described type; BuildInput then
    // sets only its null flag.
    if (t == SQL_NULL || p.kind() == Param::Kind::Null) return w;
    switch (p.kind()) {
        case Param::Kind::String:
            // Text bound for a blob column keeps the blob slot; its converted bytes are written as
            // a blob by BuildInput.
            if (t == SQL_BLOB)
                *text = ParamText(p);
            else
                asVarying();
            break;
        case Param::Kind::Blob:
            if (t == SQL_BLOB)
                *text = p.text();
            else
                asVarying();
            break;
        case Param::Kind::Integer:
        case Param::Kind::Int64:
            // Integers go into any integer, float or boolean slot as described, and anywhere else
            // as INT64 at scale 0.
            if (!IsIntegerType(t) && !IsFloatType(t) && t != SQL_BOOLEAN) become(SQL_INT64, 8, 0);
            break;
        case Param::Kind::Currency:
        case Param::Kind::Double:
            // Into an integer slot, Currency and Double are rescaled to the slot's scale.
            // Elsewhere, Currency goes exactly as INT64 at scale -4 and Double goes as DOUBLE.
            if (!IsIntegerType(t) && !IsFloatType(t)) {
                if (p.kind() == Param::Kind::Currency)
                    become(SQL_INT64, 8, -4);
                else
                    become(SQL_DOUBLE, 8, 0);
            }
            break;
        case Param::Kind::Date:
            // A Date meant for a TIME column is sent as a DATE, and the server does the
            // converting.
            if (t != SQL_TYPE_DATE && t != SQL_TIMESTAMP) become(SQL_TYPE_DATE, 4, 0);
            break;
        case Param::Kind::DateTime:
            if (t != SQL_TYPE_DATE && t != SQL_TIMESTAMP && t != SQL_TYPE_TIME) become(SQL_TIMESTAMP, 8, 0);
            break;
        case Param::Kind::Null:
            break;
    }
    return w;
}

template <class T>
void Put(unsigned char* at, T v) {
    std::memcpy(at, &v, sizeof v);
}

// Creates a blob in the statement's transaction, writes the data in pieces and stores the new
// blob's id at `at`. Example: 150000 bytes go as 65535, 65535 and 18930.
void WriteBlob(Status& st, IAttachment* att, ITransaction* tra, unsigned char* at, const std::string& data) {
    ISC_QUAD id{};
    fb::OwnedBlob blob(att->createBlob(st.get(), tra, &id, 0, nullptr));
    // A larger segment fails embedded and is silently cut over TCP.
    constexpr std::size_t kSegment = 65535;
    for (std::size_t off = 0; off < data.size(); off += kSegment)
        blob->putSegment(st.get(), static_cast<unsigned>(std::min(kSegment, data.size() - off)), data.data() + off);
    blob->close(st.get());
    // The successful close has ended the blob. If a write throws first, OwnedBlob only releases
    // it, and the blob goes with its transaction.
    blob.Ended();
    Put(at, id);
}

std::string ReadBlob(Status& st, IAttachment* att, ITransaction* tra, const unsigned char* at) {
    ISC_QUAD id;
    std::memcpy(&id, at, sizeof id);
    fb::OwnedBlob blob(att->openBlob(st.get(), tra, &id, 0, nullptr));
    std::string all;
    char buf[32768];
    unsigned got = 0;
    for (;;) {
        const int r = blob->getSegment(st.get(), sizeof buf, buf, &got);
        // RESULT_SEGMENT means the buffer held only part of a longer segment; any other result,
        // such as the end of the blob, stops the loop.
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
        all.append(buf, got);
    }
    blob->close(st.get());
    blob.Ended();
    return all;
}

// The input message of one execution; owns a rebuilt metadata when types changed.
class InputMessage {
public:
    // Points either at the prepared statement's input metadata, which stays owned by the query, or
    // at the rebuilt metadata held in owned_.
    IMessageMetadata* meta = nullptr;
    std::vector<unsigned char> buffer;

    void Own(IMessageMetadata* m) {
        owned_ = fb::OwnedMetadata(m);
        meta = m;
    }

private:
    fb::OwnedMetadata owned_;
};

// Works in two passes. The first chooses a wire for each slot and rebuilds the metadata only when
// some slot differs from its description; the second fills the buffer. positions maps each engine
// slot to its Param, so a name used twice fills two slots from one value.
void BuildInput(Status& st, Query::Impl& q, InputMessage& msg) {
    IMessageMetadata* desc = q.inMeta.get();
    const unsigned count = desc->getCount(st.get());
    if (count == 0) return;
    std::vector<Wire> wires;
    std::vector<std::string> texts(count);
    bool changed = false;
    for (unsigned i = 0; i < count; ++i) {
        wires.push_back(ChooseWire(st, desc, i, q.params[q.positions[i]], &texts[i]));
        changed = changed || wires.back().changed;
    }
    if (changed) {
        // The builder starts as a copy of the description, so only the changed slots are
        // rewritten.
        const fb::OwnedMetadataBuilder b(desc->getBuilder(st.get()));
        for (unsigned i = 0; i < count; ++i) {
            if (!wires[i].changed) continue;
            const Wire& w = wires[i];
            // The low bit marks the slot nullable, so the engine reads the null flag written
            // below.
            b->setType(st.get(), i, w.type | 1u);
            b->setLength(st.get(), i, w.length);
            b->setScale(st.get(), i, w.scale);
            b->setSubType(st.get(), i, 0);
            b->setCharSet(st.get(), i, w.charSet);
        }
        msg.Own(b->getMetadata(st.get()));
    } else {
        msg.meta = desc;
    }
    IMessageMetadata* m = msg.meta;
    // Zeroed so that bytes no slot writes, such as padding, are defined.
    msg.buffer.assign(m->getMessageLength(st.get()), 0);
    IAttachment* att = AttachmentHandle(q.db);
    ITransaction* tra = TransactionHandle(q.tr);
    for (unsigned i = 0; i < count; ++i) {
        const Param& p = q.params[q.positions[i]];
        unsigned char* at = msg.buffer.data() + m->getOffset(st.get(), i);
        auto* nullFlag = msg.buffer.data() + m->getNullOffset(st.get(), i);
        const bool isNull = p.kind() == Param::Kind::Null;
        // -1 is the engine's null indicator, and 0 means a value follows.
        Put<ISC_SHORT>(nullFlag, isNull ? -1 : 0);
        if (isNull) continue;
        const Wire& w = wires[i];
        switch (w.type) {
            case SQL_NULL:
                break;
            case SQL_VARYING:
            case SQL_TEXT: {
                const std::string& s = texts[i];
                // A two-byte length, then the CP932 bytes; the slot's length, taken from the text,
                // leaves room for them.
                Put(at, static_cast<ISC_USHORT>(s.size()));
                std::memcpy(at + 2, s.data(), s.size());
                break;
            }
            case SQL_SHORT: {
                const std::int64_t v = ParamScaled(p, w.scale);
                // Checked after scaling: 400.00 into NUMERIC(4,2) scales to 40000, which is beyond
                // 32767 and is refused.
                if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
                    fb::ClientError("parameter \"" + p.Name() + "\": value out of range");
                Put(at, static_cast<ISC_SHORT>(v));
                break;
            }
            case SQL_LONG: {
                const std::int64_t v = ParamScaled(p, w.scale);
                if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                    fb::ClientError("parameter \"" + p.Name() + "\": value out of range");
                Put(at, static_cast<ISC_LONG>(v));
                break;
            }
            case SQL_INT64:
                Put(at, static_cast<ISC_INT64>(ParamScaled(p, w.scale)));
                break;
            case SQL_BOOLEAN:
                // Any nonzero integer is sent as true.
                Put(at, static_cast<unsigned char>(ParamScaled(p, 0) != 0));
                break;
            case SQL_FLOAT:
                Put(at, static_cast<float>(ParamDouble(p)));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                Put(at, ParamDouble(p));
                break;
            case SQL_TYPE_DATE:
                // A DateTime into a DATE slot loses its time part, and a Date into a TIMESTAMP
                // slot carries midnight.
                Put(at, EncodeDate(p.stamp().date));
                break;
            case SQL_TYPE_TIME:
                Put(at, EncodeTime(p.stamp().time));
                break;
            case SQL_TIMESTAMP:
                Put(at, ISC_TIMESTAMP{EncodeDate(p.stamp().date), EncodeTime(p.stamp().time)});
                break;
            case SQL_BLOB:
                // The blob is created and filled now, in the query's transaction, before the
                // statement runs.
                WriteBlob(st, att, tra, at, texts[i]);
                break;
            default:
                fb::ClientError("parameter \"" + p.Name() + "\": unsupported parameter type " +
                                std::to_string(w.type));
        }
    }
}

// Decodes the current row buffer into the fields, one for each described column, at the offsets
// the prepare reported.
void FillFields(Status& st, Query::Impl& q) {
    IAttachment* att = AttachmentHandle(q.db);
    ITransaction* tra = TransactionHandle(q.tr);
    for (std::size_t i = 0; i < q.columns.size(); ++i) {
        const Query::Impl::Column& c = q.columns[i];
        Field& f = q.fields[i];
        Field::Value& v = f.value();
        const unsigned char* p = q.row.data() + c.offset;
        ISC_SHORT nullFlag;
        std::memcpy(&nullFlag, q.row.data() + c.nullOffset, sizeof nullFlag);
        FieldAccess::SetNull(f, nullFlag != 0);
        // Reset in place: the text keeps its buffer from row to row.
        v.type = Type::None;
        v.bytes.clear();
        v.textBlob = false;
        v.integer = 0;
        v.scale = 0;
        v.real = 0;
        v.stamp = Timestamp{};
        // A null column keeps the cleared value, so its readers return their defaults.
        if (nullFlag) continue;
        switch (c.type) {
            case SQL_VARYING: {
                ISC_USHORT n;
                std::memcpy(&n, p, sizeof n);
                v.type = Type::Text;
                // A VARYING column has a two-byte length prefix; the bytes are kept as CP932 until
                // they are read.
                v.bytes.assign(reinterpret_cast<const char*>(p) + 2, n);
                break;
            }
            case SQL_TEXT:
                v.type = Type::Text;
                // CHAR has a fixed length, so its padding is kept; the numeric readers trim it
                // off.
                v.bytes.assign(reinterpret_cast<const char*>(p), c.length);
                break;
            case SQL_SHORT:
                ReadScaledInteger<ISC_SHORT>(v, p, c.scale);
                break;
            case SQL_LONG:
                ReadScaledInteger<ISC_LONG>(v, p, c.scale);
                break;
            case SQL_INT64:
                ReadScaledInteger<ISC_INT64>(v, p, c.scale);
                break;
            case SQL_BOOLEAN:
                v.type = Type::Boolean;
                v.integer = *p != 0;
                break;
            case SQL_FLOAT: {
                float x;
                std::memcpy(&x, p, sizeof x);
                v.type = Type::Double;
                v.real = x;
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                v.type = Type::Double;
                std::memcpy(&v.real, p, sizeof v.real);
                break;
            case SQL_TYPE_DATE: {
                ISC_DATE d;
                std::memcpy(&d, p, sizeof d);
                v.type = Type::Date;
                v.stamp.date = DecodeDate(d);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME t;
                std::memcpy(&t, p, sizeof t);
                v.type = Type::Time;
                v.stamp.time = DecodeTime(t);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, p, sizeof ts);
                v.type = Type::Timestamp;
                v.stamp = Timestamp{DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time)};
                break;
            }
            case SQL_BLOB:
                v.type = Type::Blob;
                v.textBlob = c.subType == 1;
                // The whole blob is read into memory on every fetch of the row, in the query's
                // transaction.
                v.bytes = ReadBlob(st, att, tra, p);
                break;
            default:
                fb::ClientError("field \"" + f.Name() + "\": unsupported column type " + std::to_string(c.type));
        }
    }
}

bool IsSelect(unsigned statementType) {
    // Selects, including those FOR UPDATE, are the statements that return rows through a cursor.
    return statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
}

// What a prepare over the network told of a select: a later singleton of the same text on another
// attachment runs at once with it. Kept for the process, by the database's file name and the text.
struct KnownFormat {
    fb::OwnedMetadata inMeta;
    fb::OwnedMetadata outMeta;
    std::vector<Query::Impl::Column> columns;
    std::vector<std::string> names;
    // The size of the output message, so that a run without a prepare can size its row buffer.
    unsigned rowLength = 0;
};

// Guards knownFormats, which every query of the process shares.
std::mutex knownFormatsMutex;
// Entries are shared and const, so a query keeps the format it found even when it is later
// replaced or forgotten.
std::map<std::string, std::shared_ptr<const KnownFormat>> knownFormats;

// A local server is reached over the network as well, so it counts as remote here.
bool OverTheNetwork(const Database& db) { return db.LocalServer || fb::IsRemoteName(db.DatabaseName); }

std::string FormatKey(const Database& db, const std::string& text) {
    // Only the file name after the last '/', '\' or ':' goes into the key: "srv:/data/a.fdb" and
    // "SELECT 1" give "a.fdb\nSELECT 1".
    const std::size_t cut = db.DatabaseName.find_last_of("/\\:");
    return (cut == std::string::npos ? db.DatabaseName : db.DatabaseName.substr(cut + 1)) + '\n' + text;
}

fb::OwnedMetadata Shared(IMessageMetadata* m) {
    // Takes a reference of its own so that the cache and the query each release theirs.
    m->addRef();
    return fb::OwnedMetadata(m);
}

void RememberFormat(const Query::Impl& q) {
    auto known = std::make_shared<KnownFormat>();
    known->inMeta = Shared(q.inMeta.get());
    known->outMeta = Shared(q.outMeta.get());
    known->columns = q.columns;
    for (const Field& f : q.fields) known->names.push_back(f.Name());
    known->rowLength = static_cast<unsigned>(q.row.size());
    const std::lock_guard lock(knownFormatsMutex);
    // Keyed by the CP932 positional text, and a later prepare of the same text replaces the entry.
    knownFormats[FormatKey(q.db, q.positional)] = std::move(known);
}

std::shared_ptr<const KnownFormat> FindFormat(const Query::Impl& q) {
    const std::lock_guard lock(knownFormatsMutex);
    const auto it = knownFormats.find(FormatKey(q.db, q.positional));
    return it == knownFormats.end() ? nullptr : it->second;
}

void ForgetFormat(const Query::Impl& q) {
    const std::lock_guard lock(knownFormatsMutex);
    knownFormats.erase(FormatKey(q.db, q.positional));
}

}  // namespace

void Query::Impl::Sync(const std::string& text) {
    // Nothing happens while the text is the one last parsed, so parameter values set since then
    // are kept.
    if (parsed && text == sourceText) return;
    FreeStatement();
    std::vector<std::string> names;
    const std::string sql = ToPositional(text, names);
    positional = ToCp932(sql, "SQL text");
    // A text change discards every parameter and its value; they must be set again after the SQL
    // changes.
    params.clear();
    positions.clear();
    fields.clear();
    fieldKeys.clear();
    columns.clear();
    // Duplicate names share one Param: ":A, :B, :A" gives params [A, B] and positions [0, 1, 0].
    for (const std::string& name : names) {
        auto it = std::find_if(params.begin(), params.end(), [&](const Param& p) { return p.Name() == name; });
        if (it == params.end()) {
            params.emplace_back(name);
            it = params.end() - 1;
        }
        positions.push_back(static_cast<std::size_t>(it - params.begin()));
    }
    sourceText = text;
    parsed = true;
    // A select from a procedure may write as well.
    static const std::regex kProcedure(R"((FROM|JOIN)\s+[A-Z_$][A-Z0-9_$]*\s*\()", std::regex::icase);
    callsProcedure = std::regex_search(sql, kProcedure);
}

void Query::Impl::Prepare() {
    if (stmt) return;
    Status st;
    // Held here until the statement is described: a failure frees it on the way out.
    fb::OwnedStatement prepared(TakePreparedStatement(db, positional));
    if (!prepared)
        prepared = fb::OwnedStatement(AttachmentHandle(db)->prepare(st.get(), TransactionHandle(tr), 0,
                                                                    positional.c_str(),
                                                                    static_cast<unsigned>(db.SQLDialect),
                                                                    IStatement::PREPARE_PREFETCH_METADATA));
    statementType = prepared->getType(st.get());
    fb::OwnedMetadata in(prepared->getInputMetadata(st.get()));
    fb::OwnedMetadata out(prepared->getOutputMetadata(st.get()));
    // The counts can differ when the text holds a bare "?", which the engine counts but
    // ToPositional does not name.
    if (in->getCount(st.get()) != positions.size())
        fb::ClientError("the statement has " + std::to_string(in->getCount(st.get())) +
                        " parameters where the SQL text names " + std::to_string(positions.size()));
    const unsigned n = out->getCount(st.get());
    columns.clear();
    fields.clear();
    fieldKeys.clear();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.type = BaseType(out->getType(st.get(), i));
        c.length = out->getLength(st.get(), i);
        c.offset = out->getOffset(st.get(), i);
        c.nullOffset = out->getNullOffset(st.get(), i);
        c.scale = out->getScale(st.get(), i);
        c.subType = out->getSubType(st.get(), i);
        c.charSet = out->getCharSet(st.get(), i);
        columns.push_back(c);
        std::string name = out->getAlias(st.get(), i);
        if (name.empty()) name = out->getField(st.get(), i);
        // Bytes that are not valid CP932 are replaced, so a column name never makes the prepare
        // fail.
        fields.emplace_back(Cp932ToUtf8(name, InvalidText::Replace));
        // Upper-cased keys make FindField match regardless of case.
        fieldKeys.push_back(UpperAscii(fields.back().Name()));
    }
    row.assign(out->getMessageLength(st.get()), 0);
    // The members are set only once the description has succeeded, so a failure above leaves the
    // query unprepared and Prepare tries again.
    stmt = std::move(prepared);
    inMeta = std::move(in);
    outMeta = std::move(out);
    // Only a plain select is remembered; one FOR UPDATE is always prepared.
    if (statementType == isc_info_sql_stmt_select && OverTheNetwork(db)) RememberFormat(*this);
}

// A singleton select run without a prepare, in the format an earlier prepare of its text gave.
// False when that cannot be: not over the network, prepared on this attachment already (its
// execute is one round trip as well), or no format known.
bool Query::Impl::RunAtOnce() {
    if (stmt || !OverTheNetwork(db) || HasPreparedStatement(db, positional)) return false;
    const std::shared_ptr<const KnownFormat> known = FindFormat(*this);
    if (!known) return false;
    Status st;
    statementType = isc_info_sql_stmt_select;
    // Takes references of its own, so the cache entry may be replaced while this run uses it.
    inMeta = Shared(known->inMeta.get());
    outMeta = Shared(known->outMeta.get());
    columns = known->columns;
    fields.clear();
    fieldKeys.clear();
    for (const std::string& name : known->names) {
        fields.emplace_back(name);
        fieldKeys.push_back(UpperAscii(name));
    }
    row.assign(known->rowLength, 0);
    try {
        InputMessage in;
        BuildInput(st, *this, in);
        // The attachment's execute prepares and runs the text in one call, with the output format
        // the earlier prepare described.
        AttachmentHandle(db)->execute(st.get(), TransactionHandle(tr), 0, positional.c_str(),
                                      static_cast<unsigned>(db.SQLDialect), in.meta, in.buffer.data(), outMeta.get(),
                                      row.data());
        FillFields(st, *this);
        // The one row is held without a cursor, and Next ends it.
        heldRow = true;
        eof = false;
    } catch (const FbException& e) {
        // The first GDS code of the error vector, which follows its isc_arg_gds tag.
        const ISC_STATUS code = e.getStatus()->getErrors()[1];
        // More than one row is an error of the query itself, so it is rethrown rather than retried
        // with a prepare.
        if (code == isc_sing_select_err) throw;
        if (code == isc_stream_eof) {
            // The server's answer to a singleton without a row.
            eof = true;
        } else {
            // The table may have changed since (another data's version): the prepare says how it is now.
            ForgetFormat(*this);
            inMeta.Reset();
            outMeta.Reset();
            columns.clear();
            fields.clear();
            fieldKeys.clear();
            // Everything taken from the cache is dropped, and Run then prepares as usual.
            return false;
        }
    }
    // The fields already hold the decoded row, so the borrowed metadata goes; the next run takes
    // it again from the cache or from a prepare.
    inMeta.Reset();
    outMeta.Reset();
    return true;
}

// A failed run leaves no cursor open and Eof() true.
void Query::Impl::Run(bool writesNothing, bool singleton) {
    // Closing first leaves Eof() true if anything below throws.
    CloseCursor();
    if (!db.Connected()) fb::ClientError("database is not connected");
    if (!tr.InTransaction()) fb::ClientError("transaction is not active");
    rowsAffected = 0;
    // Set before the run without a prepare, whose row count is never asked and reads as 0.
    affectedAsked = true;
    if (singleton && !callsProcedure && RunAtOnce()) return;
    Prepare();
    Status st;
    InputMessage in;
    BuildInput(st, *this, in);
    ITransaction* tra = TransactionHandle(tr);
    rowsAffected = 0;
    // For a non-select the count is left unasked; RowsAffected asks for it only when it is wanted.
    affectedAsked = IsSelect(statementType);  // a select changes nothing
    // Anything but a plain select, including one FOR UPDATE, marks the transaction written; so
    // does a procedure select unless the caller set WritesNothing.
    if (statementType != isc_info_sql_stmt_select || (callsProcedure && !writesNothing)) tr.MarkWritten();
    // Held here until the statement has run through: a failure closes it on the way out.
    fb::OwnedCursor cursor;
    bool atEnd = true;
    if (IsSelect(statementType)) {
        cursor = fb::OwnedCursor(stmt->openCursor(st.get(), tra, in.meta, in.buffer.data(), outMeta.get(), 0));
        // The first row is fetched at once, so Eof() tells after Open whether the result is empty.
        atEnd = !FetchRow(st, cursor.get());
    } else if (!columns.empty()) {
        // EXECUTE PROCEDURE with outputs: one row.
        stmt->execute(st.get(), tra, in.meta, in.buffer.data(), outMeta.get(), row.data());
        FillFields(st, *this);
        atEnd = false;
    } else {
        stmt->execute(st.get(), tra, in.meta, in.buffer.data(), nullptr, nullptr);
    }
    // The cursor reaches rs only after the run has gone through.
    rs = std::move(cursor);
    eof = atEnd;
}

// A failed fetch closes the cursor and leaves Eof() true.
void Query::Impl::Fetch() {
    // Taken out of rs first: if FetchRow throws, the local owner closes the cursor and rs stays
    // empty.
    fb::OwnedCursor cursor = std::move(rs);
    eof = true;
    Status st;
    const bool got = FetchRow(st, cursor.get());
    rs = std::move(cursor);
    eof = !got;
}

bool Query::Impl::FetchRow(Status& st, IResultSet* cursor) {
    // Any result other than OK, such as no more data, ends the rows.
    if (cursor->fetchNext(st.get(), row.data()) != IStatus::RESULT_OK) return false;
    FillFields(st, *this);
    return true;
}

void Query::Impl::CloseCursor() noexcept {
    eof = true;
    heldRow = false;
    rs.Reset();
}

void Query::Impl::FreeStatement() noexcept {
    CloseCursor();
    inMeta.Reset();
    outMeta.Reset();
    // Kept prepared on the attachment for the next query of the same text.
    if (stmt && db.Connected()) KeepPreparedStatement(db, positional, stmt.HandOver());
    stmt.Reset();
}

// ---------------------------------------------------------------- Query

Query::Query(Database& db, Transaction& tr) : db_(db), tr_(tr), impl_(std::make_unique<Impl>(db, tr)) {
    RegisterQuery(db_, impl_.get());
}

Query::~Query() {
    // The statement is handed back before the query leaves the database's register.
    impl_->FreeStatement();
    UnregisterQuery(db_, impl_.get());
}

Param& Query::ParamByName(std::string_view name) {
    // Parses the current text first, so names are looked up among the parameters it holds now.
    impl_->Sync(SQL.Text());
    const std::string up = UpperAscii(name);
    for (Param& p : impl_->params)
        if (p.Name() == up) return p;
    fb::ClientError("parameter \"" + std::string(name) + "\" not found");
}

bool Query::HasParam(std::string_view name) {
    impl_->Sync(SQL.Text());
    const std::string up = UpperAscii(name);
    return std::any_of(impl_->params.begin(), impl_->params.end(), [&](const Param& p) { return p.Name() == up; });
}

void Query::Open() { ExecSQL(); }

void Query::ExecSQL() {
    impl_->Sync(SQL.Text());
    // WritesNothing and Singleton apply to one execution only and are cleared by each one.
    const bool writesNothing = std::exchange(WritesNothing, false);
    const bool singleton = std::exchange(Singleton, false);
    fb::Guard([&] { impl_->Run(writesNothing, singleton); });
}

bool Query::Eof() const { return impl_->eof; }

void Query::Next() {
    // A row held without a cursor has no further rows: Next ends the query and Eof() turns true.
    if (impl_->heldRow) {
        impl_->CloseCursor();
        return;
    }
    if (!impl_->rs) fb::ClientError("query is not open");
    if (impl_->eof) return;
    fb::Guard([&] { impl_->Fetch(); });
}

void Query::Close() { impl_->CloseCursor(); }

bool Query::Active() const { return impl_->rs || impl_->heldRow; }

// Searches the columns in order, so among duplicate names the first one wins.
const Field* Query::FindField(std::string_view name) const {
    const std::string up = UpperAscii(name);
    for (std::size_t i = 0; i < impl_->fieldKeys.size(); ++i)
        if (impl_->fieldKeys[i] == up) return &impl_->fields[i];
    return nullptr;
}

const Field& Query::FieldByName(std::string_view name) const {
    if (const Field* f = FindField(name)) return *f;
    fb::ClientError("field \"" + std::string(name) + "\" not found");
}

std::size_t Query::FieldCount() const { return impl_->fields.size(); }

const Field& Query::Fields(std::size_t i) const {
    if (i >= impl_->fields.size()) fb::ClientError("field index " + std::to_string(i) + " out of range");
    return impl_->fields[i];
}

std::int64_t Query::RowsAffected() const {
    // Asked only when wanted: over TCP the question is a round trip of its own, and a select's
    // deferred execute would otherwise be sent with it instead of with the first fetch.
    if (!impl_->affectedAsked && impl_->stmt) {
        // Marked as asked before the call, so the question goes only once per run, even when it
        // fails.
        impl_->affectedAsked = true;
        fb::Guard([&] {
            Status st;
            impl_->rowsAffected = static_cast<std::int64_t>(impl_->stmt->getAffectedRecords(st.get()));
        });
    }
    return impl_->rowsAffected;
}

}  // namespace rendo::db
