// rendo-demo init DIR: builds the stand-alone demo environment and prints the shell variables.

#include <iostream>
#include <string>
#include <vector>

#include "db/embedded_engine.h"
#include "demo_builder.h"
#include "platform/core_dumps.h"
#include "standard_options.h"

namespace {

constexpr const char* kHelp =
    "使い方: rendo-demo init DIR\n"
    "        rendo-demo init --server DIR [--server-folder PATH]\n"
    "DIR (存在しないか空のフォルダ) の下にスタンドアロンのデモ環境を作成し、\n"
    "プログラムに必要な環境変数を export NAME=VALUE の形で標準出力に書きます。\n"
    "    eval \"$(rendo-demo init \"$PWD/demo\")\"\n"
    "\n"
    "  --server              クライアントモードのデモ環境を作成する: システムデータベースとデータは\n"
    "                        このコンピュータの Firebird サーバーのデータルートの下に置く\n"
    "                        (scripts/firebird-server.sh start、パスワードは /etc/rendo/server-password\n"
    "                        または RENDO_SERVER_PASSWORD)\n"
    "  --server-folder PATH  --server でサーバー側のフォルダを指定する (省略時はデータルート/DIR の名前)\n"
    "  -h, --help            この説明を表示して終了する\n"
    "  -V, --version         バージョンを表示して終了する\n"
    "\n"
    "終了ステータス: 0 作成した、2 作成できなかった。\n";

}  // namespace

int main(int argc, char** argv) {
    // Before anything holds a password.
    rendo::DisableCoreDumps();
    // The options handler returns a status only when it answered the command line itself, and that
    // status becomes the exit status; otherwise the run goes on.
    if (const auto status = rendo::AnswerStandardOptions(argc, argv, "rendo-demo", kHelp, std::cout)) return *status;
    rendo::db::PrepareEmbeddedEngine();
    // The program name is dropped, so "init" is the first element RunDemoCommand sees.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The demo command's return is the process exit status; its variables go to std::cout so that
    // eval can capture them apart from the messages on std::cerr.
    return rendo::demo::RunDemoCommand(args, std::cout, std::cerr);
}
