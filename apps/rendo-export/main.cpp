// rendo-export: the intermediate file without a display.

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "db/embedded_engine.h"
#include "export_command.h"
#include "platform/core_dumps.h"
#include "platform/stop_signals.h"
#include "standard_options.h"

namespace {

constexpr const char* kHelp =
    "使い方: rendo-export --operator CODE [--client | --standalone] [--data FOLDER] [--output FILE]\n"
    "                    [--password-file FILE] [--summary [--dry-run]]\n"
    "        rendo-export --operator CODE --all --output-dir DIR [--fiscal-year N] [--jobs N]\n"
    "                    [--client | --standalone] [--password-file FILE]\n"
    "        rendo-export --operator CODE [--client | --standalone] --data FOLDER --recover\n"
    "財務データの固定資産台帳から減価償却の中間ファイル (Shift_JIS の XML) を作成します。\n"
    "\n"
    "  --operator CODE       ログオンするオペレータのコード\n"
    "  --data FOLDER         データフォルダ (省略時はオペレータが最後に使用したデータ)\n"
    "  --output FILE         中間ファイル (省略時は前回の中間ファイル)\n"
    "  --client              データサーバに接続する\n"
    "  --standalone          スタンドアロンで接続する\n"
    "  --password-file FILE  パスワードをファイルの1行目から読む (省略時は RENDO_PASSWORD)\n"
    "  --summary             作成した中間ファイルの様式ごとの件数と合計を標準エラー出力に書く\n"
    "  --dry-run             --summary でファイルを作成せずに集計だけを行う\n"
    "  --all                 選択できるすべてのデータをそれぞれのファイルに出力する\n"
    "  --output-dir DIR      --all の出力先フォルダ\n"
    "  --fiscal-year N       --all で会計年度 N のデータだけを出力する\n"
    "  --jobs N              --all で同時に出力するデータの数 (省略時はプロセッサの数)\n"
    "  --recover             異常終了で使用中のまま残ったデータの状態を回復する\n"
    "  -h, --help            この説明を表示して終了する\n"
    "  -V, --version         バージョンを表示して終了する\n"
    "\n"
    "終了ステータス: 0 作成した、1 情報により中止または中断した、2 失敗した。\n"
    "作成したファイルのパスを標準出力に、メッセージを標準エラー出力に書きます。\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything holds a password.
    rendo::DisableCoreDumps();
    if (const auto status = rendo::AnswerStandardOptions(argc, argv, "rendo-export", kHelp, std::cout)) return *status;
    // Before any thread: it sets the engine's variables.
    rendo::db::PrepareEmbeddedEngine();
    static volatile std::sig_atomic_t stop = 0;
    rendo::cli::InstallStopSignals(stop);
    rendo::cli::ExportRunOptions options;
    std::error_code ec;
    options.ExePath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) options.ExePath = argv[0];
    options.Stop = &stop;
    options.OnStep = [](std::string_view step) { rendo::PauseAtStepForTest(step, stop); };
    const std::vector<std::string> args(argv + 1, argv + argc);
    return rendo::cli::RunExport(args, std::cout, std::cerr, options);
}
