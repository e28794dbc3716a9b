// The -full reader on generated circuits: the time and peak memory to read
// and flatten a large flat file, and to build the automaton the exploration
// starts from.
//
//   full_blif_bench [MEGABYTES] [-n] [-k]
//   full_blif_bench -f FILE...
//
// MEGABYTES: size of the flat file (default 100); -n: no automaton; -k:
// keep the generated files (their names go to standard error), for runs of
// `vorlisk -full` on them. With -f, the same figures for the files named.
//
// Two circuits, each written to a temporary file and read in a child
// process of its own (so that each peak is its own):
// - a flat model of about MEGABYTES megabytes: 512 inputs, 4,096 latches on
//   one clock, covers of 2 to 4 inputs and 1 to 3 rows, names in the styles
//   of the real files ("$abc$7$new_n12_", "q[3]", "v8.4");
// - a circuit of the size of ISCAS'89 s38584: 38 inputs, 1,426 latches,
//   38,000 covers, 304 outputs, in two models joined by `.subckt`.
// Prints one line per circuit: megabytes, signals, covers, latches, then the
// wall-clock and processor seconds and the peak memory of the process after
// reading and flattening, and after building the automaton.
#include "full_blif.h"
#include "parse_blif.h"

#include "formspp.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct circuit_shape {
  const char* label;
  int inputs;
  int latches;
  long covers;      // covers of logic; 0: as many as `bytes` allows
  long long bytes;  // size to reach when `covers` is 0
  int outputs;
  bool hierarchical;  // the latches in a second model, instantiated once
};

std::string gate_name(long g) {
  switch (g % 3) {
    case 0:
      return "$abc$7$new_n" + std::to_string(g) + "_";
    case 1:
      return "n" + std::to_string(g);
    default:
      return "v" + std::to_string(g) + ".4";
  }
}

// Writes the circuit into `path`; returns its size in bytes.
long long write_circuit(const circuit_shape& shape, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::mt19937_64 random(20260101);
  std::vector<std::string> readable;
  out << ".model " << shape.label << ".bench\n.inputs clk";
  for (int i = 0; i < shape.inputs; ++i) {
    readable.push_back("in[" + std::to_string(i) + "]");
    out << ' ' << readable.back();
  }
  out << "\n.outputs";
  for (int o = 0; o < shape.outputs; ++o) out << " out" << o;
  out << "\n.wire_load_slope 0.00\n";
  for (int k = 0; k < shape.latches; ++k) readable.push_back("q[" + std::to_string(k) + "]");
  std::string text;
  long long written = out.tellp();
  long g = 0;
  for (; shape.covers > 0 ? g < shape.covers : written < shape.bytes; ++g) {
    const int fanin = 2 + static_cast<int>(random() % 3);
    text += ".names";
    for (int f = 0; f < fanin; ++f) {
      // Mostly recent signals, so that the logic stays local.
      const std::size_t span = std::min<std::size_t>(readable.size(), 2000);
      text += ' ';
      text += readable[readable.size() - 1 - random() % span];
    }
    const std::string name = gate_name(g);
    text += ' ';
    text += name;
    text += '\n';
    const int rows = 1 + static_cast<int>(random() % 3);
    for (int r = 0; r < rows; ++r) {
      for (int f = 0; f < fanin; ++f) text += "01-"[random() % 3];
      text += " 1\n";
    }
    readable.push_back(name);
    if (text.size() > (1u << 20)) {
      out << text;
      written += static_cast<long long>(text.size());
      text.clear();
    }
  }
  for (int o = 0; o < shape.outputs; ++o)
    text += ".names " + gate_name(g - 1 - o) + " out" + std::to_string(o) + "\n1 1\n";
  for (int k = 0; k < shape.latches; ++k) {
    text += ".names " + gate_name(g - 1 - (k * 7919L) % g) + " d[" + std::to_string(k) + "]\n0 1\n";
  }
  if (shape.hierarchical) {
    text += ".subckt registers c=clk";
    for (int k = 0; k < shape.latches; ++k) {
      text += " d" + std::to_string(k) + "=d[" + std::to_string(k) + "] q" + std::to_string(k) + "=q[" +
              std::to_string(k) + "]";
    }
    text += "\n.end\n.model registers\n.inputs c";
    for (int k = 0; k < shape.latches; ++k) text += " d" + std::to_string(k);
    text += "\n.outputs";
    for (int k = 0; k < shape.latches; ++k) text += " q" + std::to_string(k);
    text += '\n';
    for (int k = 0; k < shape.latches; ++k) {
      text += ".latch d" + std::to_string(k) + " q" + std::to_string(k) + " re c " + std::to_string(k % 2) + "\n";
    }
  } else {
    for (int k = 0; k < shape.latches; ++k) {
      text += ".latch d[" + std::to_string(k) + "] q[" + std::to_string(k) + "] re clk " + std::to_string(k % 2) + "\n";
    }
  }
  text += ".end\n";
  out << text;
  written += static_cast<long long>(text.size());
  return written;
}

// Processor time of the process, in seconds: the machine may be shared, and
// the wall-clock time then counts the others' work too.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Reads the file as `vorlisk -full` does and prints the figures.
void measure(const circuit_shape& shape, const std::string& path, long long bytes, bool automaton) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  std::ifstream input(path, std::ios::binary);
  std::ostringstream echo;
  full_blif::library lib;
  full_blif::read_library(lib, path, input, echo);
  netlist net;
  full_blif::flatten(lib, net);
  const double front_end = seconds_since(start);
  const double front_end_cpu = cpu_seconds() - cpu_start;
  const long front_end_peak = peak_mib();
  const auto build_start = std::chrono::steady_clock::now();
  const double build_cpu_start = cpu_seconds();
  std::unique_ptr<circuit> built;
  if (automaton) built = build_circuit(full_blif::designed_netlist(net));
  std::printf("| %s | %.1f | %zu | %zu | %zu | %.2f (%.2f) | %ld | %.2f (%.2f) | %ld |\n", shape.label,
              static_cast<double>(bytes) / 1e6, net.names.size(), net.covers.size(), net.latches.size(), front_end,
              front_end_cpu, front_end_peak, seconds_since(build_start), cpu_seconds() - build_cpu_start, peak_mib());
  std::fflush(stdout);
}

}  // namespace

// Measures `path` in a child process; false when the reading failed.
bool measure_apart(const circuit_shape& shape, const std::string& path, long long bytes, bool automaton) {
  const pid_t child = fork();
  if (child == 0) {
    measure(shape, path, bytes, automaton);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* const table_head =
    "| circuit | MB | signals | covers | latches | read and flatten: s (processor s) | peak MiB "
    "| automaton: s (processor s) | peak MiB |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|\n";

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "-f") {
    std::printf("%s", table_head);
    std::fflush(stdout);
    for (int k = 2; k < argc; ++k) {
      std::ifstream file(argv[k], std::ios::binary | std::ios::ate);
      const circuit_shape shape{argv[k], 0, 0, 0, 0, 0, false};
      if (!file.is_open() || !measure_apart(shape, argv[k], static_cast<long long>(file.tellg()), true)) {
        fl_show_Salert(std::string(argv[k]) + ": the reading failed");
        return 1;
      }
    }
    return 0;
  }
  const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
  bool automaton = true;
  bool keep = false;
  for (int k = 2; k < argc; ++k) {
    automaton = automaton && std::string(argv[k]) != "-n";
    keep = keep || std::string(argv[k]) == "-k";
  }
  const circuit_shape shapes[] = {
      {"flat", 512, 4096, 0, megabytes * 1000 * 1000, 64, false},
      {"s38584-size", 38, 1426, 38000, 0, 304, true},
  };
  std::printf("%s", table_head);
  std::fflush(stdout);
  const char* folder = std::getenv("TMPDIR");
  for (const circuit_shape& shape : shapes) {
    const std::string path = std::string(folder != nullptr ? folder : "/tmp") + "/full_blif_bench_" +
                             std::to_string(getpid()) + "_" + shape.label + ".blif";
    const long long bytes = write_circuit(shape, path);
    const bool read = measure_apart(shape, path, bytes, automaton);
    if (keep) {
      std::fprintf(stderr, "%s\n", path.c_str());
    } else {
      std::remove(path.c_str());
    }
    if (!read) {
      fl_show_Salert(std::string(shape.label) + ": the reading failed");
      return 1;
    }
  }
  return 0;
}
