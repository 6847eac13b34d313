/*
 * Builds rendo-export's command line from the one kOptions table. Each entry's Take is a plain
 * function made from a template over a member pointer, so the whole table can stay constexpr.
 * ParseExportArguments reads every token and marks it in given[], which is indexed by table
 * position. It then checks the line as a whole in a fixed order: options every form needs,
 * alternatives, selectors and the form they choose, the form's required options, nesting, options
 * of other forms, and exclusions. The first refusal writes its reason and the usage. The usage and
 * --help are made from the same entries by SynopsisItems and Synopsis.
 */
#include "export_options.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <type_traits>

namespace rendo::cli {
namespace {

constexpr std::string_view kProgram = "rendo-export";

// The member pointer is a template argument, so each instance is a distinct capture-free function
// whose address fits the table's Take pointer.
template <auto Field>
bool TakeText(ExportArguments& a, const std::string& value) {
    a.*Field = value;
    return true;
}

template <auto Field>
bool TakeSwitch(ExportArguments& a, const std::string&) {
    a.*Field = true;
    return true;
}

// --client and --standalone both write RunMode; the parser refuses the pair later, so one never
// silently overrides the other.
template <RunMode Mode>
bool TakeRunMode(ExportArguments& a, const std::string&) {
    a.RunMode = Mode;
    return true;
}

// A whole decimal number in [1, Max]; strtol's own leading blanks and sign are let through.
template <auto Field, long Max>
bool TakeNumber(ExportArguments& a, const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be consumed and fall in range. "12x" leaves end at 'x', and "0" or "-3"
    // fail n <= 0. For --jobs, "1000" exceeds 999, and an overflowing value comes back as
    // LONG_MAX, which also exceeds Max. An empty text never reaches here, because the parser
    // refuses it first.
    if (*end != '\0' || n <= 0 || n > Max) return false;
    // The cast takes the field's own type (int for FiscalYear, unsigned for Jobs); n is already
    // within [1, Max], so it always fits.
    a.*Field = static_cast<std::remove_reference_t<decltype(a.*Field)>>(n);
    return true;
}

// Order matters. It is the order of --help and of the synopsis, and given[] is indexed by it.
// Alternative and Inside refer to the entry before them, so --standalone must follow --client and
// --dry-run must follow --summary. The --help and --version entries have no Take and no Forms;
// Offered keeps the parser from ever calling them.
constexpr ExportOption kOptions[] = {
    {.Name = "--operator",
     .Value = "CODE",
     .Help = "ログオンするオペレータのコード",
     .Forms = kEveryForm,
     .Required = kEveryForm,
     .Missing = "--operator でオペレータコードを指定して下さい。",
     .Take = TakeText<&ExportArguments::Operator>},
    {.Name = "--client", .Help = "データサーバに接続する", .Forms = kEveryForm, .Take = TakeRunMode<RunMode::Client>},
    {.Name = "--standalone",
     .Help = "スタンドアロンで接続する (どちらも省略時はローカル設定ファイルの接続方法)",
     .Forms = kEveryForm,
     .Place = SynopsisPlace::Alternative,
     .Take = TakeRunMode<RunMode::StandAlone>},
    {.Name = "--data",
     .Value = "FOLDER",
     .Help = "データフォルダ (省略時はオペレータが最後に使用したデータ)",
     .Forms = kSingleForm | kRecoverForm,
     .Required = kRecoverForm,
     .Take = TakeText<&ExportArguments::Data>},
    {.Name = "--output",
     .Value = "FILE",
     .Help = "中間ファイル (省略時は前回の中間ファイル)",
     .Forms = kSingleForm,
     .Take = TakeText<&ExportArguments::Output>},
    {.Name = "--password-file",
     .Value = "FILE",
     .Help = "パスワードをファイルの1行目から読む (省略時は RENDO_PASSWORD)",
     .Forms = kEveryForm,
     .Take = TakeText<&ExportArguments::PasswordFile>},
    {.Name = "--data-password-file",
     .Value = "FILE",
     .Help = "データのパスワードをファイルの1行目から読む (省略時は RENDO_DATA_PASSWORD)",
     .Forms = kEveryForm,
     .Take = TakeText<&ExportArguments::DataPasswordFile>},
    {.Name = "--summary",
     .Help = "作成した中間ファイルの様式ごとの件数と合計を標準エラー出力に書く",
     .Forms = kSingleForm,
     .Take = TakeSwitch<&ExportArguments::Summary>},
    {.Name = "--dry-run",
     .Help = "--summary でファイルを作成せずに集計だけを行う",
     .Forms = kSingleForm,
     .Place = SynopsisPlace::Inside,
     .Excludes = "--output",
     .Take = TakeSwitch<&ExportArguments::DryRun>},
    {.Name = "--all",
     .Help = "選択できるすべてのデータをそれぞれのファイルに出力する",
     .Forms = kAllForm,
     .Required = kAllForm,
     .Kind = OptionKind::Selector,
     .Take = TakeSwitch<&ExportArguments::All>},
    {.Name = "--output-dir",
     .Value = "DIR",
     .Help = "--all の出力先フォルダ",
     .Forms = kAllForm,
     .Required = kAllForm,
     .Take = TakeText<&ExportArguments::OutputDir>},
    {.Name = "--fiscal-year",
     .Value = "N",
     .Help = "--all で会計年度 N のデータだけを出力する",
     .Forms = kAllForm,
     .Invalid = "--fiscal-year には正の整数を指定して下さい。",
     .Take = TakeNumber<&ExportArguments::FiscalYear, 9999>},
    {.Name = "--jobs",
     .Value = "N",
     .Help = "--all で同時に出力するデータの数 (省略時はプロセッサの数)",
     .Forms = kAllForm,
     .Invalid = "--jobs には 1 から 999 までの整数を指定して下さい。",
     .Take = TakeNumber<&ExportArguments::Jobs, 999>},
    {.Name = "--recover",
     .Help = "異常終了で使用中のまま残ったデータの状態を回復する",
     .Forms = kRecoverForm,
     .Required = kRecoverForm,
     .Kind = OptionKind::Selector,
     .Take = TakeSwitch<&ExportArguments::Recover>},
    {.Name = "--help", .Help = "この説明を表示して終了する", .Kind = OptionKind::Standard, .Short = "-h"},
    {.Name = "--version", .Help = "バージョンを表示して終了する", .Kind = OptionKind::Standard, .Short = "-V"},
    {.Name = "--password",
     .Kind = OptionKind::Refused,
     .Refusal = "パスワードはコマンドラインでは指定できません。--password-file または環境変数 RENDO_PASSWORD を"
                "使用して下さい。"},
    {.Name = "--data-password",
     .Kind = OptionKind::Refused,
     .Refusal = "データのパスワードはコマンドラインでは指定できません。--data-password-file または環境変数 "
                "RENDO_DATA_PASSWORD を使用して下さい。"},
};

// The synopsis prints one line per form in this order, and the parser looks for a foreign option's
// selector in the same order.
constexpr unsigned kForms[] = {kSingleForm, kAllForm, kRecoverForm};

// Only Plain and Selector entries are parsed. Standard ones are answered before parsing, and
// Refused ones only produce their refusal.
bool Offered(const ExportOption& o) { return o.Kind == OptionKind::Plain || o.Kind == OptionKind::Selector; }

// Matches Forms exactly, so kAllForm gives --all and kRecoverForm gives --recover. kSingleForm
// gives nullptr, because no selector has it.
const ExportOption* Selector(unsigned form) {
    for (const auto& o : kOptions)
        if (o.Kind == OptionKind::Selector && o.Forms == form) return &o;
    return nullptr;
}

std::string Joined(const std::vector<std::string_view>& names) {
    std::string text;
    for (const auto name : names) {
        if (!text.empty()) text += "、";
        text += name;
    }
    return text;
}

// One form's options as the synopsis shows them: what the form needs first, then the rest.
std::vector<std::string> SynopsisItems(unsigned form) {
    // A group is one bracket of the synopsis, and it takes its Required flag from the Own entry
    // that opened it.
    struct Group {
        std::string Text;
        bool Required;
    };
    std::vector<Group> groups;
    std::string inside;  // the nested options of the last group, each in its brackets
    auto close = [&] {
        if (!groups.empty() && !inside.empty()) groups.back().Text += inside;
        inside.clear();
    };
    for (const auto& o : kOptions) {
        if (!Offered(o) || !(o.Forms & form)) continue;
        std::string text(o.Name);
        if (!o.Value.empty()) text += " " + std::string(o.Value);
        // An Alternative joins the open group, as in "--client | --standalone". Inside entries
        // gather in `inside` until the next Own entry closes the group, which gives "--summary
        // [--dry-run]".
        if (o.Place == SynopsisPlace::Alternative && !groups.empty()) {
            groups.back().Text += " | " + text;
        } else if (o.Place == SynopsisPlace::Inside && !groups.empty()) {
            inside += " [" + text + "]";
        } else {
            close();
            groups.push_back({text, (o.Required & form) != 0});
        }
    }
    close();
    std::vector<std::string> items;
    // Required groups go first, bare, and the rest follow in brackets, each set in table order.
    // For kAllForm this gives "--operator CODE --all --output-dir DIR [--client | --standalone]
    // ...".
    for (const bool required : {true, false})
        for (const auto& g : groups)
            if (g.Required == required) items.push_back(required ? g.Text : "[" + g.Text + "]");
    return items;
}

// Each form from `first` (then `next`, which is as wide as `first` and all blanks), wrapped under
// its own start.
std::string Synopsis(std::string_view first, std::string_view next) {
    constexpr std::size_t kWidth = 100;
    // The start column is counted in bytes from `next`, not `first`. In ExportUsage that is 2 + 12
    // = 14, and later lines wrap to this column.
    const std::size_t start = next.size() + kProgram.size();
    std::string text;
    std::string_view lead = first;
    for (const unsigned form : kForms) {
        std::string line = std::string(lead) + std::string(kProgram);
        std::size_t column = start;
        for (const auto& item : SynopsisItems(form)) {
            // An item wraps only when the line already holds one, so an item wider than 100
            // columns still goes on a line of its own instead of looping.
            if (column > start && column + 1 + item.size() > kWidth) {
                text += line + "\n";
                line.assign(start, ' ');
                column = start;
            }
            line += " " + item;
            column += 1 + item.size();
        }
        text += line + "\n";
        lead = next;
    }
    return text;
}

std::string ValueMissing(std::string_view name) { return std::string(name) + " に値がありません。"; }

}  // namespace

std::span<const ExportOption> ExportOptions() { return kOptions; }

// fail in ParseExportArguments prints this after every refusal.
std::string ExportUsage() {
    return "使い方:\n" + Synopsis("  ", "  ") + "オプションの説明は " + std::string(kProgram) +
           " --help で表示します。\n";
}

// Refused options get no line of their own; they are named together in one sentence. Every help
// text starts two columns past the widest left side. "--data-password-file FILE" is 25 characters,
// so help starts at column 2 + 27.
std::string ExportHelp() {
    std::vector<std::pair<std::string, std::string_view>> lines;
    std::vector<std::string_view> refused;
    std::size_t width = 0;
    for (const auto& o : kOptions) {
        if (o.Kind == OptionKind::Refused) {
            refused.push_back(o.Name);
            continue;
        }
        std::string left = o.Short.empty() ? std::string(o.Name) : std::string(o.Short) + ", " + std::string(o.Name);
        if (!o.Value.empty()) left += " " + std::string(o.Value);
        width = std::max(width, left.size());
        lines.emplace_back(std::move(left), o.Help);
    }
    std::string text = Synopsis("使い方: ", "        ");
    text += "財務データの固定資産台帳から減価償却の中間ファイル (Shift_JIS の XML) を作成します。\n\n";
    for (const auto& [left, help] : lines)
        text += "  " + left + std::string(width + 2 - left.size(), ' ') + std::string(help) + "\n";
    text += "\n" + Joined(refused) + ": パスワードはコマンドラインでは指定できません。\n";
    text +=
        "終了ステータス: 0 作成した、1 情報により中止または中断した、2 失敗した。\n"
        "作成したファイルのパスを標準出力に、メッセージを標準エラー出力に書きます。\n";
    return text;
}

// Matches only the exact "--help" or "-h". "--help=x" does not count, and the result is false if
// the table has no --help entry.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const auto& o : kOptions) {
        if (o.Name != "--help") continue;
        return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a == o.Name || a == o.Short; });
    }
    return false;
}

bool ParseExportArguments(const std::vector<std::string>& args, ExportArguments& a, std::ostream& err) {
    auto fail = [&](std::string_view text) {
        err << text << "\n" << ExportUsage();
        return false;
    };
    constexpr std::size_t kCount = std::size(kOptions);
    bool given[kCount] = {};
    // Pointer difference from the table's start gives the entry's position for given[].
    auto index = [](const ExportOption& o) { return static_cast<std::size_t>(&o - kOptions); };
    auto named = [](std::string_view name) -> const ExportOption* {
        for (const auto& o : kOptions)
            if (o.Name == name) return &o;
        return nullptr;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only tokens starting with "--" are split, at their first '=': "--output=a=b" gives name
        // --output and value "a=b".
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const ExportOption* o = named(name);
        // Checked before "unknown", so "--password=x" also gets the refusal that points to the
        // password file or variable.
        if (o != nullptr && o->Kind == OptionKind::Refused) return fail(o->Refusal);
        // A switch with an inline value, such as "--all=1", is refused as unknown.
        if (o == nullptr || !Offered(*o) || (o->Value.empty() && inlineValue))
            return fail("不明な引数です: " + args[i]);
        std::string value;
        // Without an inline value, the next argument is taken whatever it looks like: "--output
        // --summary" names a file "--summary". At the end of the line the value stays empty and is
        // refused.
        if (!o->Value.empty()) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < args.size())
                value = args[++i];
            // An empty value is refused: "--output=" would otherwise fall back to the remembered file.
            if (value.empty() || !o->Take(a, value)) return fail(o->Invalid.empty() ? ValueMissing(name) : o->Invalid);
        } else {
            // Every switch's Take returns true, so the result is not checked here.
            o->Take(a, value);
        }
        // A repeated option is accepted, and the later value overwrites the earlier one.
        given[index(*o)] = true;
    }

    auto missing = [](const ExportOption& o) {
        return o.Missing.empty() ? std::string(o.Name) + " を指定して下さい。" : std::string(o.Missing);
    };
    for (const auto& o : kOptions)
        if (o.Required == kEveryForm && !given[index(o)]) return fail(missing(o));
    // Options that stand for one another in the synopsis exclude one another.
    for (std::size_t k = 1; k < kCount; ++k) {
        if (kOptions[k].Place != SynopsisPlace::Alternative || !given[k]) continue;
        // Walks back through the group: it checks each earlier entry and stops after checking the
        // first one that is not an Alternative, the group's head. --client with --standalone is
        // refused here.
        for (std::size_t j = k; j-- > 0;) {
            if (given[j])
                return fail(std::string(kOptions[j].Name) + " と " + std::string(kOptions[k].Name) +
                            " は同時に指定できません。");
            if (kOptions[j].Place != SynopsisPlace::Alternative) break;
        }
    }

    // The form is that of the selector given; two selectors exclude each other.
    unsigned form = kSingleForm;
    // With no selector the line is the single form.
    const ExportOption* selector = nullptr;
    for (const auto& o : kOptions) {
        if (o.Kind != OptionKind::Selector || !given[index(o)]) continue;
        if (selector != nullptr)
            return fail(std::string(selector->Name) + " と " + std::string(o.Name) + " は同時に指定できません。");
        selector = &o;
        form = o.Forms;
    }
    for (const auto& o : kOptions) {
        if (!(o.Required & form) || given[index(o)]) continue;
        // Only the first missing option is reported. Without a selector, or when the option has
        // its own text, that text is used. Otherwise the selector is named, as in "--all には
        // --output-dir が必要です。".
        if (selector == nullptr || !o.Missing.empty()) return fail(missing(o));
        return fail(std::string(selector->Name) + " には " + std::string(o.Name) + " が必要です。");
    }
    // A nested option needs the one it stands inside.
    for (std::size_t k = 1; k < kCount; ++k) {
        if (kOptions[k].Place != SynopsisPlace::Inside || !given[k]) continue;
        // The parent is the nearest earlier Own entry, skipping Alternatives; for --dry-run that
        // is --summary.
        std::size_t parent = k - 1;
        while (parent > 0 && kOptions[parent].Place != SynopsisPlace::Own) --parent;
        if (!given[parent])
            return fail(std::string(kOptions[k].Name) + " は " + std::string(kOptions[parent].Name) +
                        " と共に指定して下さい。");
    }
    // Options of another form.
    std::vector<std::string_view> foreign;
    const ExportOption* home = nullptr;  // the selector of the first one's form
    for (const auto& o : kOptions) {
        // An option given outside the chosen form is foreign. In the single form, --output-dir
        // alone finds --all as its home and gets "--output-dir は --all と共に指定して下さい。".
        if (!given[index(o)] || (o.Forms & form)) continue;
        foreign.push_back(o.Name);
        for (const unsigned f : kForms)
            if (home == nullptr && (o.Forms & f)) home = Selector(f);
    }
    if (!foreign.empty()) {
        if (selector != nullptr)
            return fail(Joined(foreign) + " と " + std::string(selector->Name) + " は同時に指定できません。");
        return fail(Joined(foreign) + " は " + std::string(home != nullptr ? home->Name : "") +
                    " と共に指定して下さい。");
    }
    // Exclusions are looked up by name, so --dry-run with --output is refused even though both
    // belong to the single form.
    for (const auto& o : kOptions) {
        if (o.Excludes.empty() || !given[index(o)]) continue;
        const ExportOption* other = named(o.Excludes);
        if (other != nullptr && given[index(*other)])
            return fail(std::string(o.Name) + " と " + std::string(o.Excludes) + " は同時に指定できません。");
    }
    return true;
}

}  // namespace rendo::cli
