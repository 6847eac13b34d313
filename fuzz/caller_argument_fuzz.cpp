// The caller's argument "window,message,wparam,file": fields are taken as the platform's field
// split takes them, numbers that do not fit are refused, and what is accepted reads the same when
// written back.

#include <QString>
#include <string>

#include "fuzz_support.h"
#include "platform/field_split.h"
#include "ui/wizard_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!rendo::fuzz::IsUtf8(bytes)) return 0;  // a command line reaches the program as UTF-8
    const QString argument = QString::fromStdString(bytes);

    for (int n = 0; n <= 5; ++n) {
        const QString field = rendo::ui::CallerField(argument, n);
        FUZZ_CHECK(!field.contains(QLatin1Char(',')));
        FUZZ_CHECK(field.toStdString() == rendo::FieldSplit(bytes, ",", n));
    }

    const auto parsed = rendo::ui::ParseCallerArgument(argument);
    if (!parsed) return 0;
    const QString again = QStringLiteral("%1,%2,%3,%4").arg(parsed->Wnd).arg(parsed->Msg).arg(parsed->WParam).arg(parsed->File);
    const auto reparsed = rendo::ui::ParseCallerArgument(again);
    FUZZ_CHECK(reparsed.has_value());
    FUZZ_CHECK(reparsed->Wnd == parsed->Wnd && reparsed->Msg == parsed->Msg && reparsed->WParam == parsed->WParam);
    FUZZ_CHECK(reparsed->File == parsed->File);
    return 0;
}
