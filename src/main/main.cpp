/*
 * Starts the program: it parses the command line, answers a faulty one or a request for help or
 * the version straight away with exit code 2 or 0, and otherwise shows the window, has it open the
 * named files and runs the event loop. The two calls for memory and interrupts come ahead of all
 * other work.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "base/Interrupts.h"
#include "base/MemoryReuse.h"
#include "main/MainFrm.h"
#include "ui/QtPlatform.h"

namespace {

QStringList argumentsOf(int argc, char** argv) {
  QStringList arguments;
  // The program's name at index 0 is kept, because parse() skips the first element.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

void describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Opens the resource files of a mobile handset's firmware: resource containers (.bin, .cnt), "
      "RBM image archives (.rbm), RSRC2 startup resources (.cnt) and RSR string tables (.rsr)."));
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("Files to open, each on its page (by content, else by name)."),
                               QStringLiteral("[FILE...]"));
}

}  // namespace

int main(int argc, char** argv) {
  tolvane::keepFreedMemoryForReuse();
  tolvane::removeTemporariesOnInterrupt();
  // --help and --version are answered before the window's application starts, so that they
  // work without a display.
  QCommandLineParser parser;
  describe(parser);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // parse() only reports failure, where process() would end the program itself, so the message and
  // exit code 2 are given here.
  if (!parser.parse(argumentsOf(argc, argv))) {
    std::fprintf(stderr, "tolvane: %s\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    // Without an application the parser cannot know the program's name.
    std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                    QStringLiteral("tolvane"))),
               stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("tolvane %s\n", TOLVANE_VERSION);
    return 0;
  }

  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Tolvane"));
  // Declared before the window that is given it, and so destroyed after it.
  QtPlatform platform;
  TMainFrm mainFrm(platform);
  mainFrm.show();
  mainFrm.openFiles(parser.positionalArguments());
  return application.exec();
}
