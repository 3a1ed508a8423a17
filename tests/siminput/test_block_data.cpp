// Block data: the block data file, the text-file entry and its conversion, validation and
// prints.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/refusal_site.h"
#include "siminput/zarn_siminput.h"
#include "siminput_test_util.hpp"

using ztest::printed;
using ztest::TextFile;

namespace {

using Blocks = ztest::Owned<ZARN_BLOCKDATA, ZARNInitBlockData, ZARNFreeBlockData>;
using BlocksAscii = ztest::Owned<ZARN_BLOCKDATAASCII, ZARNInitBlockDataASCII, ZARNFreeBlockDataASCII>;

// Wraps the text in a stream that closes on return and hands the reader the address of each block
// member in turn. blockDataUsage is not among them, so a read leaves it as it was, and tests that
// want the blocks written or validated as used set it to 1 themselves. The reader's status comes
// back unchanged for the caller to check.
int readFile(ZARN_BLOCKDATA *b, const std::string &text) {
  TextFile t(text);
  return ZARNReadBlockDataIntern(&b->nblock, &b->nnode, &b->ix, &b->iy, &b->iz, &b->value, &b->tolerance,
                                 &b->activatePropMin, &b->activatePropMax, t.f);
}

// Expects the writer to return 0, so it suits only records the writer accepts. Tests of a refusal
// call ZARNWriteBlockData themselves, as the expected code differs there.
std::string written(ZARN_BLOCKDATA *b) {
  return printed([&](FILE *f) { EXPECT_EQ(ZARNWriteBlockData(b, f), 0); });
}

// Field-by-field equality of two records, node lists included.
void expectSameBlocks(ZARN_BLOCKDATA *a, ZARN_BLOCKDATA *b) {
  // The block count is asserted, not just expected, because the loop indexes the arrays of both
  // records with the count of a. A mismatch leaves this helper only, and the calling test goes on.
  ASSERT_EQ(a->nblock, b->nblock);
  for (int k = 0; k < a->nblock; k++) {
    // Asserted for the same reason: the node loop below reads the rows of both records up to a's
    // count.
    ASSERT_EQ(a->nnode[k], b->nnode[k]) << k;
    EXPECT_EQ(a->value[k], b->value[k]) << k;
    EXPECT_EQ(a->tolerance[k], b->tolerance[k]) << k;
    EXPECT_EQ(a->activatePropMin[k], b->activatePropMin[k]) << k;
    EXPECT_EQ(a->activatePropMax[k], b->activatePropMax[k]) << k;
    for (int j = 0; j < a->nnode[k]; j++) {
      EXPECT_EQ(a->ix[k][j], b->ix[k][j]);
      EXPECT_EQ(a->iy[k][j], b->iy[k][j]);
      EXPECT_EQ(a->iz[k][j], b->iz[k][j]);
    }
  }
}

TEST(BlockData, FileReadWrittenAndReadAgainIsIdentical) {
  Blocks b;
  ASSERT_EQ(readFile(b.get(), "1\n2 5.0 0.1 0.0 1.0\n0 0 0\n1 0 0\n"), 0);
  // Without this the writer would give an empty text, since usage 0 writes nothing.
  b->blockDataUsage = 1;
  ASSERT_EQ(b->nblock, 1);
  EXPECT_EQ(b->nnode[0], 2);
  EXPECT_EQ(b->value[0], 5.0);
  EXPECT_EQ(b->tolerance[0], 0.1);
  EXPECT_EQ(b->ix[0][1], 1);
  EXPECT_EQ(written(b.get()),
            "1\n"
            "2       5.000000       0.100000       0.000000       1.000000\n"
            "0 0 0\n"
            "1 0 0\n");

  // Several blocks, without the line structure, with reals of six decimals.
  Blocks first;
  // Three blocks of 1, 3 and 2 nodes. Each starts with its node count, value, tolerance and two
  // activation bounds, then three indices per node: the first block is one node (4, 5, 6) of value
  // -2.5. No real has more than six decimals, the precision the writer prints, so writing loses
  // nothing and exact equality can be asked for.
  ASSERT_EQ(readFile(first.get(), "3 1 -2.5 0 0.25 0.75 4 5 6 "
                                  "3 1234.123456 1e-3 0.1 0.2 0 1 2 3 4 5 6 7 8 "
                                  "2 0.333333 0.5 0 1 9 9 9 8 8 8"),
            0);
  first->blockDataUsage = 1;
  std::string text = written(first.get());
  Blocks second;
  ASSERT_EQ(readFile(second.get(), text), 0);
  expectSameBlocks(first.get(), second.get());
  // The usage is not in the text, so the second record needs its own before it can be written
  // again.
  second->blockDataUsage = 1;
  EXPECT_EQ(written(second.get()), text);
}

TEST(BlockData, FileReadingErrors) {
  // Code -2980 stands for an item that is absent or does not parse, including a count too large
  // for an int (99999999999) and a leading // comment, which this format does not accept. Code -3
  // stands for a count that parses but cannot be used: a block count of 0, or a node count of 0 or
  // below.
  const struct {
    const char *text;
    int code;
  } cases[] = {
      {"", -2980},
      {"// blocks\n1\n1 0 0 0 1\n0 0 0\n", -2980},
      {"1\n2 5.0 0.1 0.0 1.0\n0 0 0\n1 0\n", -2980},
      {"1\n2 5.0 0.1 0.0\n", -2980},
      {"2\n1 5.0 0.1 0.0 1.0\n0 0 0\n", -2980},
      {"1\n1 5.0 0.1 0.0 1.0\n0 x 0\n", -2980},
      {"1\n99999999999 5.0 0.1 0.0 1.0\n", -2980},
      {"0\n", -3},
      {"1\n0 5.0 0.1 0.0 1.0\n", -3},
      {"1\n-4 5.0 0.1 0.0 1.0\n", -3},
      {"1\n1 5.0 0.1 0.0 1.0\n0 0 0\n", 0},
  };
  for (const auto &k : cases) {
    // A new record per case, so whatever a failed read left in it is released before the next text
    // is read.
    Blocks b;
    EXPECT_EQ(readFile(b.get(), k.text), k.code) << '"' << k.text << '"';
  }
}

TEST(BlockData, NegativeBlockCountReadsAndFailsValidation) {
  Blocks b;
  // The reader stops at a negative count and reports success: the word after it would not parse as
  // a number, yet the result is 0 and no table is allocated. Refusing the count is left to the
  // validation, which gives it the same code as a count of 0.
  ASSERT_EQ(readFile(b.get(), "-1 anything"), 0);
  EXPECT_EQ(b->nblock, -1);
  EXPECT_EQ(b->nnode, nullptr);
  b->blockDataUsage = 1;
  int error;
  EXPECT_EQ(ZARNValidateBlockData(b.get(), NULL, NULL, &error), 0);
  EXPECT_EQ(error, -2941);
}

TEST(BlockData, Validation) {
  Blocks b;
  // Block 0 has the node (0, 0, 0), value 5, tolerance 0.1 and activation bounds 0 to 1. Block 1
  // has the nodes (1, 1, 1) and (2, 2, 2), value 6, tolerance 0.2 and bounds 0.3 to 0.4. The
  // checks below change one or two members at a time and put them back.
  ASSERT_EQ(readFile(b.get(), "2 1 5 0.1 0 1 0 0 0 2 6 0.2 0.3 0.4 1 1 1 2 2 2"), 0);
  b->blockDataUsage = 1;
  int error;
  // The verdict and, for a refusal, the field it names, relative to the block data.
  auto check = [&](int expected, const char *field, const char *what) {
    // Clearing the field and presetting error to 1 keep a result of an earlier check from passing
    // for the result of this one.
    ZARNClearRefusalField();
    error = 1;
    // The function returns 0 even when it refuses the record; the verdict is in error alone.
    EXPECT_EQ(ZARNValidateBlockData(b.get(), NULL, NULL, &error), 0);
    EXPECT_EQ(error, expected) << what;
    char text[128];
    // The query gives 1 when a field was recorded for the code and 0 when the record was valid.
    EXPECT_EQ(ZARNRefusalField(expected, text, sizeof text), expected != 0 ? 1 : 0) << what;
    if (expected != 0) {
      EXPECT_STREQ(text, field) << what;
    }
  };
  check(0, "", "valid");

  // Block 1 has activatePropMin 0.3 and activatePropMax 0.4.
  const struct {
    // Points into the record itself, so one loop can damage and restore any bound. The limits are
    // inclusive: activatePropMin[1] raised to 0.4 equals its maximum and passes, while 0.6 is
    // refused. A tolerance of 0 passes too, and NaN is refused like a value out of range.
    real *field;
    real value;
    int code;
    const char *named;
  } cases[] = {
      {&b->activatePropMin[1], 0.6, -2953, "activatePropMin[1] is 0.6, above activatePropMax[1] (0.4)"},
      {&b->activatePropMax[1], 0.25, -2953, "activatePropMin[1] is 0.3, above activatePropMax[1] (0.25)"},
      {&b->activatePropMin[1], 0.4, 0, ""},
      {&b->tolerance[0], -1.0, -2954, "tolerance[0] is -1"},
      {&b->tolerance[1], NAN, -2954, "tolerance[1] is nan"},
      {&b->tolerance[1], 0.0, 0, ""},
      {&b->activatePropMin[0], -0.1, -2951, "activatePropMin[0] is -0.1"},
      {&b->activatePropMax[1], 1.1, -2952, "activatePropMax[1] is 1.1"},
      {&b->activatePropMax[1], NAN, -2952, "activatePropMax[1] is nan"},
  };
  for (const auto &k : cases) {
    // The cases share one record, so a value left behind would make the next case report the wrong
    // fault.
    real saved = *k.field;
    *k.field = k.value;
    check(k.code, k.named, "bounds");
    *k.field = saved;
  }
  // The tolerance is checked before the activation bounds of its block.
  b->tolerance[0] = -1.0;
  b->activatePropMin[0] = -1.0;
  check(-2954, "tolerance[0] is -1", "order");
  b->tolerance[0] = 0.1;
  b->activatePropMin[0] = 0.0;
  check(0, "", "restored");

  b->nnode[1] = 0;
  check(-2942, "nnode[1] is 0", "empty block");
  b->nnode[1] = 2;
  // The row pointer is kept aside and put back, so that the row is still released with the record.
  int *iy1 = b->iy[1];
  b->iy[1] = NULL;
  check(-2942, "iy[1] is not set (NULL)", "block without its node list");
  b->iy[1] = iy1;
  real *tol = b->tolerance;
  b->tolerance = NULL;
  check(-2941, "tolerance is not set (NULL)", "no tolerance array");
  b->tolerance = tol;

  b->blockDataUsage = 2;
  check(-2920, "blockDataUsage is 2", "usage");
  b->blockDataUsage = -1;
  check(-2920, "blockDataUsage is -1", "negative usage");
  // With usage 0 a record of no block is valid; the same count is refused as soon as the usage is
  // 1.
  b->blockDataUsage = 0;
  b->nblock = 0;
  check(0, "", "unused");
  b->blockDataUsage = 1;
  check(-2941, "nblock is 0", "no block");
  // The count goes back to 2 before the destructor releases the record, whose tables still hold
  // two blocks.
  b->nblock = 2;
}

// The writer refuses blocks it would write without a table, a node row or nodes, which its reader
// would not read back, with the validation's code and the field named, and writes nothing.
TEST(BlockData, WriterRefusesBlocksTheReaderWouldNotReadBack) {
  const struct {
    const char *what;
    // Each damage frees the memory it takes out before setting the pointer to NULL, since the
    // destructor could no longer reach it.
    void (*damage)(ZARN_BLOCKDATA *b);
    int code;
    const char *field;
  } cases[] = {
      {"no node counts", [](ZARN_BLOCKDATA *b) { ZARNFree(b->nnode), b->nnode = NULL; }, -2941,
       "nnode is not set (NULL)"},
      {"no activation maxima", [](ZARN_BLOCKDATA *b) { ZARNFree(b->activatePropMax), b->activatePropMax = NULL; },
       -2941, "activatePropMax is not set (NULL)"},
      {"a block without its z row", [](ZARN_BLOCKDATA *b) { ZARNFree(b->iz[1]), b->iz[1] = NULL; }, -2942,
       "iz[1] is not set (NULL)"},
      {"a block of no node", [](ZARN_BLOCKDATA *b) { b->nnode[0] = 0; }, -2942, "nnode[0] is 0"},
      {"no block", [](ZARN_BLOCKDATA *b) { b->nblock = 0; }, -2941, "nblock is 0"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Blocks b;
    ASSERT_EQ(readFile(b.get(), "2 1 5 0.1 0 1 0 0 0 2 6 0.2 0.3 0.4 1 1 1 2 2 2"), 0);
    b->blockDataUsage = 1;
    // Kept because one case sets the count to 0; it is restored at the end of the loop so that the
    // release sees both blocks.
    const int nblock = b->nblock;
    k.damage(b.get());
    // Unlike the validation, the writer returns the refusal code itself.
    std::string text = printed([&](FILE *f) { EXPECT_EQ(ZARNWriteBlockData(b.get(), f), k.code); });
    EXPECT_EQ(text, "") << "nothing written";
    char field[128];
    EXPECT_EQ(ZARNRefusalField(k.code, field, sizeof field), 1);
    EXPECT_STREQ(field, k.field);
    b->nblock = nblock;
  }
}

// The file holds no usage: the writer writes the blocks of any usage but 0, the validation's
// refusal of a usage other than 1 (-2920) left to the validation.
TEST(BlockData, WriterWritesTheBlocksOfAnyUsageButZero) {
  Blocks b;
  ASSERT_EQ(readFile(b.get(), "2 1 5 0.1 0 1 0 0 0 2 6 0.2 0.3 0.4 1 1 1 2 2 2"), 0);
  b->blockDataUsage = 1;
  const std::string blocks = written(b.get());
  // Guards the comparisons below, which would also hold if every text were empty.
  EXPECT_FALSE(blocks.empty());
  for (int usage : {-1, 2, 3, 5}) {
    b->blockDataUsage = usage;
    EXPECT_EQ(written(b.get()), blocks) << usage;
    int error = 0;
    EXPECT_EQ(ZARNValidateBlockData(b.get(), nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, -2920) << usage;
  }
  // The blocks are still in the record; the usage alone silences the writer.
  b->blockDataUsage = 0;
  EXPECT_EQ(written(b.get()), "");
}

TEST(BlockDataASCII, ReadingTheEntry) {
  // One character too many: 512 are refused with -3006, while the case that drops one, leaving
  // 511, is accepted.
  const std::string longName(512, 'b');
  const struct {
    std::string text;
    int code;
    // NULL means that the name is not compared, as for usage 0, which reads successfully whatever
    // follows it. Comments are skipped in this entry, unlike in the block data file, so "1 // no
    // name" fails for want of a name. A usage of 2 is accepted here.
    const char *name = NULL;
  } cases[] = {
      {"0 whatever", 0, NULL},
      {"", -3001},
      {"/* usage */", -3001},
      {"u", -3001},
      {"1", -3006},
      {"1 // no name\n", -3006},
      {"1 blocks.dat", 0, "blocks.dat"},
      {"2 other.dat", 0, "other.dat"},
      {"1 " + longName, -3006},
      {"1 " + longName.substr(1) + " ", 0},
  };
  for (const auto &k : cases) {
    BlocksAscii a;
    TextFile t(k.text);
    EXPECT_EQ(ZARNReadBlockDataASCII(a.get(), t.f), k.code) << '"' << k.text << '"';
    if (k.code == 0 && k.name != NULL) {
      EXPECT_STREQ(a->blockDataFileName, k.name);
    }
  }
}

TEST(BlockDataASCII, ConversionLoadsTheNamedFile) {
  ztest::ScratchDir dir;
  std::string name = dir.write("blocks.dat", "1\n2 5.0 0.1 0.0 1.0\n0 0 0\n1 0 0\n");
  BlocksAscii a;
  TextFile t("1 " + name);
  ASSERT_EQ(ZARNReadBlockDataASCII(a.get(), t.f), 0);
  Blocks b;
  // The conversion carries the usage over and reads the blocks from the named file, so the result
  // can be validated as it stands.
  ASSERT_EQ(ZARNBlockDataASCIIToBlockData(a.get(), b.get()), 0);
  EXPECT_EQ(b->blockDataUsage, 1);
  ASSERT_EQ(b->nblock, 1);
  EXPECT_EQ(b->nnode[0], 2);
  int error;
  ZARNValidateBlockData(b.get(), NULL, NULL, &error);
  EXPECT_EQ(error, 0);

  // A file that stops short leaves a record that Free releases.
  std::string shortName = dir.write("short.dat", "2\n1 5.0 0.1 0.0 1.0\n0 0 0\n3 1 1 1 1\n");
  BlocksAscii s;
  s->blockDataUsage = 1;
  s->blockDataFileName = (char *)malloc(shortName.size() + 1);
  // The extra byte copies the terminating zero of the name.
  memcpy(s->blockDataFileName, shortName.c_str(), shortName.size() + 1);
  Blocks partial;
  // The file announces two blocks and ends after the header of the second, which promises three
  // nodes. The code is that of the block data reader, passed on by the conversion.
  EXPECT_EQ(ZARNBlockDataASCIIToBlockData(s.get(), partial.get()), -2980);

  BlocksAscii missing;
  TextFile m("1 /nonexistent/dir/blocks.dat");
  // Reading the entry only stores the name, so a path that does not exist shows up at the
  // conversion, with -2960 instead of the reader's -2980.
  ASSERT_EQ(ZARNReadBlockDataASCII(missing.get(), m.f), 0);
  Blocks none;
  EXPECT_EQ(ZARNBlockDataASCIIToBlockData(missing.get(), none.get()), -2960);

  BlocksAscii unused;
  Blocks empty;
  // An entry just initialised has usage 0: the conversion succeeds without a file name and leaves
  // no block.
  EXPECT_EQ(ZARNBlockDataASCIIToBlockData(unused.get(), empty.get()), 0);
  EXPECT_EQ(empty->nblock, 0);
}

TEST(BlockData, UnusedRecordWritesNothing) {
  Blocks b;
  ASSERT_EQ(readFile(b.get(), "1 1 5 0.1 0 1 0 0 0"), 0);
  b->blockDataUsage = 0;
  EXPECT_EQ(written(b.get()), "");
}

TEST(BlockData, Prints) {
  Blocks b;
  // The negative value of block 1 shows that the sign takes the place of a padding space, so the
  // columns stay aligned.
  ASSERT_EQ(readFile(b.get(), "2 1 5 0.1 0 1 0 0 0 2 -6 0.2 0.3 0.4 1 1 1 2 2 2"), 0);
  b->blockDataUsage = 1;
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintBlockData(b.get(), "# ", f), 0); }),
            "# blockDataUsage: 1 (block mean)\n"
            "\n"
            "# nblock:   2\n"
            "#    block   0: nnode =     1, value =  5.00000000E+00, tolerance =  1.00000000E-01, "
            "activatePropMin =  0.00000000E+00, activatePropMax =  1.00000000E+00\n"
            "#    block   1: nnode =     2, value = -6.00000000E+00, tolerance =  2.00000000E-01, "
            "activatePropMin =  3.00000000E-01, activatePropMax =  4.00000000E-01\n");
  // Usage 0 prints its own line only, although the record still holds two blocks.
  b->blockDataUsage = 0;
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintBlockData(b.get(), "", f); }), "blockDataUsage: 0 (none)\n");
  b->blockDataUsage = 7;
  // An unknown usage still prints the blocks. The first 33 characters reach just into the nblock
  // line, enough to show it without repeating the rest.
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintBlockData(b.get(), "", f); }).substr(0, 33),
            "blockDataUsage: 7 (unknown)\n\nnblo");

  BlocksAscii a;
  EXPECT_EQ(printed([&](FILE *f) { EXPECT_EQ(ZARNPrintBlockDataASCII(a.get(), "> ", f), 0); }),
            "> blockDataUsage: 0 (none)\n\n> blockDataFileName: NOT ALLOCATED\n");
  TextFile t("1 my.dat");
  // Fills the record printed as empty just above, so both forms of the file name line come from
  // the same record.
  ASSERT_EQ(ZARNReadBlockDataASCII(a.get(), t.f), 0);
  EXPECT_EQ(printed([&](FILE *f) { ZARNPrintBlockDataASCII(a.get(), "", f); }),
            "blockDataUsage: 1 (block mean)\n\nblockDataFileName: my.dat\n");
}

TEST(BlockData, FreeIgnoresNull) {
  ZARNFreeBlockData(NULL);
  ZARNFreeBlockDataASCII(NULL);
}

}  // namespace
