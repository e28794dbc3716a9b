// The machine streamed state by state against the in-memory machine: the
// same files, byte for byte, and the same standard error, for every choice
// of files; and its spools, which keep their bytes in memory or in unnamed
// temporary files and leave no file behind.
#include "FSM.h"
#include "FSM_stream.h"
#include "machine_builder.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::machine_case;
using fsm_test::transition_case;
using test_support::read_file;

// Names of the entries of a directory, "." and ".." left out.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

// The machines of the golden files, and machines that make the trees and the
// writers report on standard error or that fill spools past their memory part.
std::vector<machine_case> stream_machines() {
  std::vector<machine_case> machines = fsm_test::golden_machines();
  // State 1 has overlapping conditions (a tree diagnostic); state 2 covers
  // only part of the inputs (a leaf without actions, reported by the OC5
  // writer); state 3 has no transition.
  machines.push_back({"overlap_and_gap",
                      {"s", "d", "a", "b", "x"},
                      {{pure_input, "a"}, {pure_input, "b"}},
                      {"x"},
                      {{1, 2, "a", "x"}, {1, 1, "a.b", "0"}, {1, 1, "!a", "0"}, {2, 3, "b", "x"}}});
  // State 1 has a condition that is no product beside products; state 2
  // has TRUE alone.
  machines.push_back({"mixed",
                      {"s", "d", "a", "b", "x"},
                      {{pure_input, "a"}, {pure_input, "b"}},
                      {"x"},
                      {{1, 2, "a+b", "x"}, {1, 1, "!a.!b", "0"}, {2, 1, "1", "x"}}});
  // Overlaps in a state of products, then in one with a sum (its tree is
  // built at once), then in products again: the trees written on the
  // writers' thread and the tree built at once report in state order.
  machines.push_back({"overlaps_in_turn",
                      {"s", "d", "a", "b", "x"},
                      {{pure_input, "a"}, {pure_input, "b"}},
                      {"x"},
                      {{1, 2, "a", "x"},
                       {1, 1, "a.b", "0"},
                       {1, 1, "!a", "0"},
                       {2, 3, "a+b", "x"},
                       {2, 2, "a", "0"},
                       {2, 2, "!a.!b", "0"},
                       {3, 1, "b", "x"},
                       {3, 3, "a.b", "0"},
                       {3, 3, "!b", "x"}}});
  // A thousand states of 32 transitions each: the parts of the listing and
  // of the tessel file, and the diagnostics of the OC5 file, pass a megabyte.
  machine_case large{"large", {"s", "d", "a0", "a1", "a2", "a3", "a4", "x", "y"}, {}, {"x", "y"}, {}};
  for (int k = 0; k < 5; ++k) large.inputs.push_back({pure_input, "a" + std::to_string(k)});
  const int states = 1000;
  for (int s = 1; s <= states; ++s) {
    for (int v = 0; v < 32; ++v) {
      std::string condition;
      for (int k = 0; k < 5; ++k) {
        condition += std::string(k > 0 ? "." : "") + ((v >> k) & 1 ? "" : "!") + "a" + std::to_string(k);
      }
      const char* actions[] = {"0", "x", "y", "x.y"};
      large.transitions.push_back({s, (s * 7 + v) % states + 1, condition, actions[v % 4]});
    }
  }
  machines.push_back(large);
  return machines;
}

struct format_choice {
  bool doc;
  bool oc;
  bool tessel;
};

std::string choice_label(const format_choice& c) {
  return std::string(c.doc ? " doc" : "") + (c.oc ? " oc" : "") + (c.tessel ? " tessel" : "");
}

// What a run of the writers leaves: the files by extension and standard error.
struct written_machine {
  std::map<std::string, std::string> files;
  std::string err;
};

written_machine write_in_memory(const machine_case& c, const format_choice& choice) {
  written_machine result;
  testing::internal::CaptureStderr();
  {
    const auto built = fsm_test::build_machine(c);
    std::ostringstream doc, oc, tessel;
    if (choice.doc) doc << *built.fsm;
    if (choice.oc) built.fsm->OC5_put(oc);
    if (choice.tessel) built.fsm->SCT_put(tessel);
    if (choice.doc) result.files["doc"] = doc.str();
    if (choice.oc) result.files["oc"] = oc.str();
    if (choice.tessel) result.files["tsl"] = tessel.str();
  }
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

// The transitions handed state by state, as the exploration hands them,
// then each file written on a file of `dir` as the run writes it. With
// `by_literals`, each condition that is a product is handed as its literals
// too, and every other one of them as its literals alone (an empty handle).
// The writers' thread starts at transition `thread_from`.
written_machine write_streamed(const machine_case& c, const format_choice& choice, const std::string& dir,
                               bool by_literals, int thread_from) {
  written_machine result;
  const std::string base = dir + "/" + c.name;
  const FSM_stream_files files{choice.doc ? base + ".doc" : "", choice.oc ? base + ".oc" : "",
                               choice.tessel ? base + ".tsl" : ""};
  testing::internal::CaptureStderr();
  {
    const auto manager = fsm_test::build_manager(c);
    const std::list<std::string> outputs(c.outputs.begin(), c.outputs.end());
    FSM_stream machine(manager.get(), c.name, 1, 0, fsm_test::machine_inputs(c), outputs, files);
    machine.write_on_thread_from(thread_from);
    std::list<FSM_transition> transitions = fsm_test::build_transitions(*manager, c);
    int last = 0;
    for (const FSM_transition& t : transitions) last = std::max({last, t.pre_state, t.post_state});
    for (int state = 1; state <= last; ++state) {
      std::vector<FSM_transition> leaving;
      std::vector<std::optional<bdd_literal_list>> products;
      while (!transitions.empty() && transitions.front().pre_state == state) {
        leaving.push_back(transitions.front());
        transitions.pop_front();
        bdd_literal_list literals;
        FSM_transition& t = leaving.back();
        if (by_literals && manager->Bdd_cube_literal_list(t.expression_trans, literals)) {
          if (products.size() % 2 == 1) t.expression_trans = bdd();
          products.emplace_back(std::move(literals));
        } else {
          products.emplace_back();
        }
      }
      machine.add_state(state, leaving, by_literals ? products : std::vector<std::optional<bdd_literal_list>>{});
    }
    EXPECT_TRUE(transitions.empty()) << "transitions not in state order";
    machine.end_exploration();
    // Every spool is an unnamed file: the directory stays empty.
    EXPECT_EQ(entries(dir), std::set<std::string>{});
    const struct {
      const std::string& name;
      void (FSM_stream::*write)(FSM_file&);
      const char* extension;
    } outputs_asked[] = {{files.doc, &FSM_stream::write_doc, "doc"},
                         {files.oc, &FSM_stream::write_oc5, "oc"},
                         {files.tessel, &FSM_stream::write_tessel, "tsl"}};
    for (const auto& output : outputs_asked) {
      if (output.name.empty()) continue;
      FSM_file file;
      EXPECT_TRUE(file.open(output.name));
      (machine.*output.write)(file);
      EXPECT_TRUE(file.close());
      result.files[output.extension] = read_file(output.name);
    }
  }
  result.err = testing::internal::GetCapturedStderr();
  return result;
}

TEST(StreamedMachine, WritesTheFilesAndDiagnosticsOfTheMachineInMemory) {
  const format_choice choices[] = {{false, false, false}, {true, false, false}, {false, true, false},
                                   {false, false, true},  {true, true, false},  {true, false, true},
                                   {false, true, true},   {true, true, true}};
  // Where the writers' thread takes over from the exploration's: at once,
  // within the first state that has transitions, within the 32nd state of
  // the large machine (never for the others), and never.
  const int thread_starts[] = {0, 4, 1000, FSM_stream::thread_from_default};
  for (const machine_case& c : stream_machines()) {
    for (const format_choice& choice : choices) {
      // The large machine is there for the spools: all its files at once.
      if (c.name == "large" && !(choice.doc && choice.oc && choice.tessel)) continue;
      const written_machine expected = write_in_memory(c, choice);
      for (const int thread_from : thread_starts) {
        SCOPED_TRACE(c.name + choice_label(choice) + ", thread from " + std::to_string(thread_from));
        const std::string dir = test_support::make_temp_dir();
        const written_machine streamed = write_streamed(c, choice, dir, false, thread_from);
        EXPECT_EQ(streamed.files, expected.files);
        EXPECT_EQ(streamed.err, expected.err);
        for (const auto& file : streamed.files) std::remove((dir + "/" + c.name + "." + file.first).c_str());
        const written_machine by_literals = write_streamed(c, choice, dir, true, thread_from);
        EXPECT_EQ(by_literals.files, expected.files);
        EXPECT_EQ(by_literals.err, expected.err);
        std::set<std::string> left;
        for (const auto& file : streamed.files) left.insert(c.name + "." + file.first);
        EXPECT_EQ(entries(dir), left);
        for (const std::string& name : left) std::remove((dir + "/" + name).c_str());
        rmdir(dir.c_str());
      }
    }
  }
}

// The large machine is large enough for the spools to pass their memory part.
TEST(StreamedMachine, LargeMachinePassesTheMemoryPartOfTheSpools) {
  const written_machine expected = write_in_memory(stream_machines().back(), {true, true, true});
  EXPECT_GT(expected.err.size(), std::size_t{1} << 21);
  EXPECT_GT(expected.files.at("doc").size(), std::size_t{1} << 21);
  EXPECT_GT(expected.files.at("tsl").size(), std::size_t{1} << 21);
}

// A spool placed where no file can be made takes the temporary folder, and
// without one it stays in memory; wherever its bytes are, it gives them back
// in order from any position, and copies them into a file.
TEST(Spool, KeepsItsBytesWhereverItCan) {
  const std::string dir = test_support::make_temp_dir();
  const std::string tmp = test_support::make_temp_dir();
  struct spool_case {
    std::string label;
    std::string place;
    std::string temporary_folder;
    std::size_t bytes;
  };
  const spool_case cases[] = {
      {"small, beside its file", dir + "/x.doc", tmp, 1000},
      {"large, beside its file", dir + "/x.doc", tmp, 3'500'000},
      {"large, in a missing folder", dir + "/missing/x.doc", tmp, 3'500'000},
      {"large, without a place", "", tmp, 3'500'000},
      {"large, nowhere to go", dir + "/missing/x.doc", dir + "/missing", 3'500'000},
      // Copied into its file in several pieces, each freed once copied.
      {"larger than the pieces of the copy", dir + "/x.doc", tmp, 40'000'000},
  };
  const char* const saved = std::getenv("TMPDIR");
  const std::string saved_folder = saved != nullptr ? saved : "";
  for (const spool_case& c : cases) {
    SCOPED_TRACE(c.label);
    setenv("TMPDIR", c.temporary_folder.c_str(), 1);
    std::string expected;
    for (std::size_t i = 0; expected.size() < c.bytes; ++i) expected += std::to_string(i) + ' ';
    {
      FSM_spool spool(c.place);
      spool.stream() << expected.substr(0, 10);
      spool.stream().write(expected.data() + 10, static_cast<std::streamsize>(expected.size() - 10));
      spool.stream().flush();
      EXPECT_TRUE(spool.good());
      EXPECT_EQ(spool.size(), expected.size());
      for (const std::size_t from :
           {std::size_t{0}, std::size_t{7}, std::size_t{1} << 20, (std::size_t{1} << 20) + 3, expected.size()}) {
        if (from > expected.size()) continue;
        std::ostringstream os;
        spool.put_to(os, from);
        EXPECT_EQ(os.str(), expected.substr(from)) << "from " << from;
      }
      FSM_file file;
      ASSERT_TRUE(file.open(dir + "/copy"));
      file.stream() << "head ";
      file.append(spool);
      file.stream() << " tail";
      EXPECT_TRUE(file.close());
      EXPECT_EQ(read_file(dir + "/copy"), "head " + expected + " tail");
      EXPECT_EQ(entries(dir), std::set<std::string>{"copy"});
      EXPECT_EQ(entries(tmp), std::set<std::string>{});
    }
  }
  std::remove((dir + "/copy").c_str());
  rmdir(dir.c_str());
  rmdir(tmp.c_str());
  if (saved != nullptr) {
    setenv("TMPDIR", saved_folder.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// Spools appended to a regular file are copied at once, or, from a given
// size, on threads while the writing goes on after them: each lands at its
// place, between the bytes written around it, and the file is whole once
// closed. A device takes them in order.
TEST(Spool, OutputFilePutsEachSpoolAtItsPlace) {
  const std::string dir = test_support::make_temp_dir();
  const std::string large_a(3'000'000, 'a');
  const std::string large_c(2'000'000, 'c');
  const struct {
    const char* label;
    bool regular;
    std::uint64_t copy_thread_from;
  } cases[] = {{"regular file, copies at once", true, std::uint64_t{1} << 40},
               {"regular file, copies on threads", true, 0},
               {"regular file, the larger copy on a thread", true, 2'500'000},
               {"device", false, 0}};
  for (const auto& [label, regular, copy_thread_from] : cases) {
    SCOPED_TRACE(label);
    FSM_spool a(dir + "/x");
    FSM_spool b(dir + "/x");
    FSM_spool c(dir + "/x");
    a.stream() << large_a;
    b.stream() << "bb";
    c.stream() << large_c;
    const std::string expected = "head " + large_a + " 1 bb 2 " + large_c + " tail";
    const std::string name = dir + "/copy";
    if (!regular) {
      ASSERT_EQ(symlink("/dev/null", name.c_str()), 0);
    }
    FSM_file file;
    file.copy_on_thread_from(copy_thread_from);
    ASSERT_TRUE(file.open(name));
    file.stream() << "head ";
    file.append(a);
    file.stream() << " 1 ";
    file.append(b);
    file.stream() << " 2 ";
    file.append(c);
    file.stream() << " tail";
    EXPECT_TRUE(file.close());
    if (regular) {
      EXPECT_EQ(read_file(name), expected);
    }
    std::remove(name.c_str());
  }
  rmdir(dir.c_str());
}

// An output file that takes no byte, and one that cannot be made.
TEST(Spool, OutputFileReportsWhatItCannotWrite) {
  const std::string dir = test_support::make_temp_dir();
  FSM_spool spool(dir + "/x");
  spool.stream() << std::string(3'000'000, 'a');
  FSM_file full;
  ASSERT_TRUE(full.open("/dev/full"));
  full.stream() << "head";
  full.append(spool);
  EXPECT_FALSE(full.close());
  FSM_file missing;
  EXPECT_FALSE(missing.open(dir + "/missing/x.doc"));
  rmdir(dir.c_str());
}

// A file is written under a temporary name and takes its name once whole:
// until then, and when it is discarded or its writing fails, the name keeps
// what it held. The file keeps its permissions, and a symbolic link stays a
// link, the file it names being written.
TEST(Spool, OutputFileTakesItsNameOnceWhole) {
  const std::string dir = test_support::make_temp_dir();
  const auto entries = [&dir] {
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (const dirent* e = readdir(d)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    }
    closedir(d);
    return names;
  };
  const std::string name = dir + "/x.doc";
  {
    std::FILE* old = std::fopen(name.c_str(), "w");
    std::fputs("old", old);
    std::fclose(old);
  }
  ASSERT_EQ(chmod(name.c_str(), 0640), 0);
  {
    FSM_file file;
    ASSERT_TRUE(file.open(name));
    file.stream() << "new";
    EXPECT_EQ(entries().size(), 2u);  // the file and its temporary name
    EXPECT_EQ(read_file(name), "old");
    file.discard();
  }
  EXPECT_EQ(entries(), std::set<std::string>{"x.doc"});
  EXPECT_EQ(read_file(name), "old");
  {
    FSM_file file;
    ASSERT_TRUE(file.open(name));
    file.stream() << "new";
  }  // not closed: as discarded
  EXPECT_EQ(read_file(name), "old");
  {
    FSM_file file;
    ASSERT_TRUE(file.open(name));
    file.stream() << "new";
    EXPECT_TRUE(file.close());
  }
  EXPECT_EQ(entries(), std::set<std::string>{"x.doc"});
  EXPECT_EQ(read_file(name), "new");
  struct stat written;
  ASSERT_EQ(stat(name.c_str(), &written), 0);
  EXPECT_EQ(written.st_mode & 07777, 0640u);

  const std::string link = dir + "/x.oc";
  ASSERT_EQ(symlink("x.doc", link.c_str()), 0);
  {
    FSM_file file;
    ASSERT_TRUE(file.open(link));
    EXPECT_TRUE(file.writes(name));
    file.stream() << "through the link";
    EXPECT_TRUE(file.close());
  }
  struct stat link_stat;
  ASSERT_EQ(lstat(link.c_str(), &link_stat), 0);
  EXPECT_TRUE(S_ISLNK(link_stat.st_mode));
  EXPECT_EQ(read_file(name), "through the link");
  EXPECT_EQ(entries(), (std::set<std::string>{"x.doc", "x.oc"}));
  std::remove(link.c_str());
  std::remove(name.c_str());
  rmdir(dir.c_str());
}

}  // namespace
