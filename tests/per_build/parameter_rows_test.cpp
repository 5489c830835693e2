// Every key's parameters behave as their catalog rows say: the defaults are
// stored at creation, a host value is stored by its row's rule into that row's
// slot alone, and an index without a row changes nothing. What is particular to
// a key (a detector restarted, a one-way request) stays in the key's own tests.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

using testing::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a host value becomes under a row's rule, written out from the rules'
// words: integers truncate toward zero, and a value with no int form (NaN,
// infinities, beyond the int range) counts as below every range.
double expectedStored(const ParamInfo& p, double v) {
  const double t = std::trunc(v);
  const bool hasIntForm = !std::isnan(v) && t >= -2147483648.0 && t <= 2147483647.0;
  switch (p.rule) {
    case ParamRule::ClampInt:
      return !hasIntForm || t < p.low ? p.low : t > p.high ? p.high : t + 0.0;  // an int has no -0
    case ParamRule::ZeroOrOne: return hasIntForm && (t == 0 || t == 1) ? t + 0.0 : 0.0;
    case ParamRule::TruncateOnly: return hasIntForm ? t + 0.0 : static_cast<double>(INT_MIN);
    case ParamRule::ClampDouble: return v < p.low ? p.low : v > p.high ? p.high : v;
    case ParamRule::Unclamped: return v;
    case ParamRule::ExactlyOne: return kNaN;
  }
  return kNaN;
}

const double kHostValues[] = {
    0,    -0.0,         1e-300,       0.5,           0.9999,        1,    1.5,   2.9,   3,      7.9,  -0.9,
    -3,   19.5,         25,           100,           299.99,        300,  1000,  1e308, -1e308, kInf, -kInf,
    kNaN, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, -2.5, 49.99, 50.5};

struct Made {
  const KeyInfo* key;
  std::unique_ptr<Indicator> instance;
};

// A fresh instance of catalog row k, made as the registry makes one.
Made make(size_t k) {
  Made m{&keyCatalog(kBuild)[k], createIndicator(static_cast<int>(k))};
  m.instance->reset();
  return m;
}

// Every index a key's parameter table leaves without a row, near and far.
std::vector<int> indexesWithoutARow(const KeyInfo& key) {
  std::set<int> rows;
  for (const ParamInfo& p : key.params) rows.insert(p.index);
  std::vector<int> out{-1, INT_MIN, INT_MAX, 1000};
  for (int i = 0; i <= 20; ++i)
    if (!rows.count(i)) out.push_back(i);
  return out;
}

void expectParameters(const Indicator& ind, const KeyInfo& key, const Indicator& like, const char* where) {
  for (const ParamInfo& p : key.params)
    EXPECT_TRUE(sameBits(ind.parameterValue(p.index), like.parameterValue(p.index)))
        << key.key << " " << p.name << " " << where;
}

TEST(ParameterRows, EveryDefaultIsStoredAtCreation) {
  for (size_t k = 0; k < keyCatalog(kBuild).size(); ++k) {
    const Made m = make(k);
    for (const ParamInfo& p : m.key->params) {
      const double expected = p.rule == ParamRule::ExactlyOne ? kNaN : p.hasDefault ? p.defaultValue : 0.0;
      EXPECT_TRUE(sameBits(m.instance->parameterValue(p.index), expected))
          << m.key->key << " " << p.name << " holds " << m.instance->parameterValue(p.index);
    }
  }
}

TEST(ParameterRows, AHostValueIsStoredByItsRowsRuleInItsRowsSlotAlone) {
  for (size_t k = 0; k < keyCatalog(kBuild).size(); ++k) {
    const Made fresh = make(k);
    for (const ParamInfo& p : fresh.key->params)
      for (double v : kHostValues) {
        const Made m = make(k);
        m.instance->setParameter(p.index, v);
        EXPECT_TRUE(sameBits(m.instance->parameterValue(p.index), expectedStored(p, v)))
            << m.key->key << " " << p.name << " = " << v << " holds " << m.instance->parameterValue(p.index);
        for (const ParamInfo& other : m.key->params) {
          if (other.index == p.index) continue;
          EXPECT_TRUE(sameBits(m.instance->parameterValue(other.index), fresh.instance->parameterValue(other.index)))
              << m.key->key << " " << other.name << " moved when " << p.name << " was set to " << v;
        }
      }
  }
}

// Fed the same bars, an instance that is also sent values for indexes without
// a row holds the same parameters and gives the same outputs as one that is not.
TEST(ParameterRows, AnIndexWithoutARowChangesNothing) {
  const std::vector<testing::Bar> walk = testing::randomWalk(3, 400);
  for (size_t k = 0; k < keyCatalog(kBuild).size(); ++k) {
    const Made plain = make(k), poked = make(k);
    const std::vector<int> strays = indexesWithoutARow(*plain.key);
    for (const Made* m : {&plain, &poked})
      for (const ParamInfo& p : m->key->params)
        if (!p.hasDefault) m->instance->setParameter(p.index, 5);
    for (size_t i = 0; i < walk.size(); ++i) {
      for (int index : strays) poked.instance->setParameter(index, kHostValues[(i + index) % std::size(kHostValues)]);
      const testing::Bar& b = walk[i];
      const BarInput in{static_cast<int>(i + 1),
                        20200102 + static_cast<int>(i / 40),
                        930 + static_cast<int>(i % 40),
                        b.open,
                        b.high,
                        b.low,
                        b.close,
                        100.0 + i % 13,
                        50.0 + i % 7};
      plain.instance->setBar(in, true);
      poked.instance->setBar(in, true);
    }
    expectParameters(*poked.instance, *plain.key, *plain.instance, "after stray indexes");
    for (const OutputInfo& o : plain.key->outputs)
      for (int i = o.first; i <= o.last; ++i)
        ASSERT_TRUE(sameBits(poked.instance->value(i), plain.instance->value(i))) << plain.key->key << " output " << i;
    for (int index : strays)
      EXPECT_TRUE(std::isnan(poked.instance->parameterValue(index))) << plain.key->key << " index " << index;
  }
}

}  // namespace
}  // namespace qvr
