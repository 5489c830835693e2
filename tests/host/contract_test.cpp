// One contract for every key of every build, driven by the key table: what
// unknown outputs answer, independence of instances, storing without
// calculating, older bar numbers and huge jumps.
#include <algorithm>
#include <climits>

#include "core/catalog.h"
#include "host_library.h"
#include "support/bits.h"

namespace qvr::host {
namespace {

struct KeyCase {
  Build build;
  const KeyInfo* key;
};

std::vector<KeyCase> allKeyCases() {
  std::vector<KeyCase> cases;
  for (Build b : kAllBuilds)
    for (const KeyInfo& row : keyCatalog(b)) cases.push_back({b, &row});
  return cases;
}

// Named, not dumped byte by byte (the struct has padding).
void PrintTo(const KeyCase& c, std::ostream* os) { *os << buildName(c.build) << " " << c.key->key; }

std::string keyCaseName(const ::testing::TestParamInfo<KeyCase>& info) {
  std::string name = std::string(buildName(info.param.build)) + "_" + info.param.key->key;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

// Every output index the key's table names.
std::vector<int> tabulatedOutputs(const KeyInfo& key) {
  std::vector<int> indexes;
  for (const OutputInfo& o : key.outputs)
    for (int i = o.first; i <= o.last; ++i) indexes.push_back(i);
  return indexes;
}

using testing::sameBits;

class Contract : public ::testing::TestWithParam<KeyCase> {
 protected:
  const QvrLibrary& lib() const { return sharedLibrary(GetParam().build); }
  const KeyInfo& key() const { return *GetParam().key; }

  // A new instance with every parameter that has no default set to 5 and both
  // sides of a position tracker enabled, so that every key computes something.
  int create() {
    const int id = lib().init("contract", key().key, "SYM");
    if (id < 0) return id;
    for (const ParamInfo& p : key().params)
      if (!p.hasDefault) lib().setParameter(id, p.index, 5);
    if (std::string(key().key) == "VEGA") {
      lib().setParameter(id, 6, 1);
      lib().setParameter(id, 7, 1);
    }
    return id;
  }

  void SetUp() override { ASSERT_GE(lib().init("contract", key().key, nullptr), 35) << key().key << " is not served"; }

  void expectSameOutputs(int a, int b, const std::string& where) {
    for (int i : tabulatedOutputs(key())) {
      const double x = lib().value(a, i), y = lib().value(b, i);
      ASSERT_TRUE(sameBits(x, y)) << where << " output " << i << ": " << x << " vs " << y;
    }
  }
};

TEST_P(Contract, OutputsOutsideTheTableAnswerAsTabulated) {
  const int id = create();
  for (const HostBar& b : randomWalkBars(320, 7, 60)) feed(lib(), id, b);
  int firstGap = 0;
  while (true) {
    bool covered = false;
    for (const OutputInfo& o : key().outputs) covered |= firstGap >= o.first && firstGap <= o.last;
    if (!covered) break;
    ++firstGap;
  }
  const double expected = key().outside == OutsideRule::MinusOne ? -1.0 : 0.0;
  for (int index : {-1, -100, INT_MIN, INT_MAX, firstGap}) {
    const double v = lib().value(id, index);
    if (key().outside == OutsideRule::SameAsOutput0)
      EXPECT_TRUE(sameBits(v, lib().value(id, 0))) << index;
    else
      EXPECT_EQ(v, expected) << index;
  }
}

TEST_P(Contract, InstancesFedTheSameBarsAgreeAndNeverDisturbEachOther) {
  const int a = create(), b = create(), other = create();
  const auto bars = randomWalkBars(400, 11, 50);
  const auto noise = randomWalkBars(400, 99, 7);
  for (size_t i = 0; i < bars.size(); ++i) {
    HostBar forming = bars[i];
    forming.close = bars[i].open;  // an intrabar update before the final values
    feed(lib(), a, forming);
    feed(lib(), other, noise[i]);
    feed(lib(), a, bars[i]);
    feed(lib(), b, forming);
    feed(lib(), b, bars[i]);
    lib().setParameter(other, static_cast<int>(i % 20), static_cast<double>(i % 7));
    if (i % 37 == 0) expectSameOutputs(a, b, "bar " + std::to_string(i));
  }
  expectSameOutputs(a, b, "end");
}

// An output the table marks constant keeps its first value whatever the bars
// and the parameters; every other output of the table is left to its own tests.
class ConstantOutputs : public Contract {};

TEST_P(ConstantOutputs, NeverChange) {
  std::vector<int> constant;
  for (const OutputInfo& o : key().outputs)
    for (int i = o.first; o.constant && i <= o.last; ++i) constant.push_back(i);
  ASSERT_FALSE(constant.empty());
  const int id = create();
  std::vector<double> first;
  for (int i : constant) first.push_back(lib().value(id, i));
  const auto bars = randomWalkBars(300, 5, 40);
  for (size_t b = 0; b < bars.size(); ++b) {
    feed(lib(), id, bars[b]);
    for (const ParamInfo& p : key().params)
      if (b % 50 == 49) lib().setParameter(id, p.index, p.low + static_cast<double>(b % 3));
    for (size_t c = 0; c < constant.size(); ++c)
      ASSERT_TRUE(sameBits(lib().value(id, constant[c]), first[c])) << "bar " << b << " output " << constant[c];
  }
}

TEST_P(Contract, StoringWithoutCalculationChangesNoOutput) {
  const int id = create();
  const auto bars = randomWalkBars(200, 5, 40);
  for (size_t i = 0; i < 150; ++i) feed(lib(), id, bars[i]);
  std::vector<double> before;
  for (int i : tabulatedOutputs(key())) before.push_back(lib().value(id, i));
  for (size_t i = 150; i < bars.size(); ++i) EXPECT_EQ(feed(lib(), id, bars[i], false), 0);
  size_t k = 0;
  for (int i : tabulatedOutputs(key())) EXPECT_TRUE(sameBits(lib().value(id, i), before[k++])) << i;
}

TEST_P(Contract, AnOlderBarNumberStoresNothing) {
  const int plain = create(), poked = create();
  const auto bars = randomWalkBars(260, 3, 30);
  for (size_t i = 0; i < bars.size(); ++i) {
    feed(lib(), plain, bars[i]);
    feed(lib(), poked, bars[i]);
    if (i > 5 && i % 10 == 0) {
      const HostBar& b = bars[i];
      lib().setBarNoCalc(poked, b.bar - 3, b.date + 1, 1, 1e9, 2e9, -1e9, 5e8, 1e12, 0);
      lib().setBarNoCalc(poked, INT_MIN, 0, 0, -1, -1, -1, -1, -1, -1);
    }
  }
  expectSameOutputs(plain, poked, "after older bars");
}

TEST_P(Contract, AJumpToTheLastBarNumberActsLikeAJumpThatFillsTheSeries) {
  // Past 300 skipped numbers every slot holds the new bar, so a jump to INT_MAX
  // must give what a jump of 300 gives, and return at once.
  const int far = create(), near = create();
  const auto bars = randomWalkBars(4, 1);
  for (int id : {far, near}) feed(lib(), id, bars[0]);
  HostBar b = bars[1];
  for (int step = 0; step < 3; ++step) {
    b.bar = INT_MAX;
    const int farResult = feed(lib(), far, b);  // before b changes: argument order is unspecified
    b.bar = bars[0].bar + 300;
    EXPECT_EQ(farResult, feed(lib(), near, b));
    b.close += 0.25;  // then updates of that bar
  }
  EXPECT_EQ(lib().setBar(far, INT_MAX - 1, b.date, b.time, 1, 1, 1, 1, 1, 1),
            lib().setBar(near, bars[0].bar + 299, b.date, b.time, 1, 1, 1, 1, 1, 1));
  expectSameOutputs(far, near, "after the jump");
}

INSTANTIATE_TEST_SUITE_P(Keys, Contract, ::testing::ValuesIn(allKeyCases()), keyCaseName);

std::vector<KeyCase> keysWithConstantOutputs() {
  std::vector<KeyCase> cases;
  for (const KeyCase& c : allKeyCases())
    if (std::any_of(c.key->outputs.begin(), c.key->outputs.end(), [](const OutputInfo& o) { return o.constant; }))
      cases.push_back(c);
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Keys, ConstantOutputs, ::testing::ValuesIn(keysWithConstantOutputs()), keyCaseName);

}  // namespace
}  // namespace qvr::host
