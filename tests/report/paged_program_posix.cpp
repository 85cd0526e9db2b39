// The program with html pages of a few entries, so that a small tree is
// split: "quorvel_paged N argument..." writes the report that the arguments
// ask for with pages of at most N entries. Reports failure with status 2.
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"
#include "base/error.h"
#include "base/platform_posix.h"
#include "report/report_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s N argument...\n", argv[0]);
    return 126;
  }
  setlocale(LC_ALL, "");
  if (!qv::posix::loadConversionTables()) return 126;
  std::vector<qv::Path> arguments;
  for (int i = 2; i < argc; ++i) {
    arguments.push_back(qv::Path::fromNative(qv::posix::fromLocale(argv[i])));
  }
  qv::ReportWriter writer;
  writer.pageEntries = std::strtoull(argv[1], nullptr, 10);
  qv::CommandLineSettings settings(writer.options);
  if (!qv::readCommandLine(arguments, settings)) return 1;
  try {
    writer.generate(settings.output, settings.input);
  } catch (const qv::Exception& exception) {
    std::fprintf(stderr, "failed: %u\n", exception.code());
    return 2;
  }
  return 0;
}
