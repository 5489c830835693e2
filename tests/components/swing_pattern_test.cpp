#include "components/swing_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvr {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A V with its bottom at s1, and an inverted V with its top at s1.
SwingWindow trough(double s1) { return {{s1 + 1, s1, s1 + 1, s1 + 2, s1 + 3}, 50, 0, 0, 0}; }
SwingWindow peak(double s1) { return {{s1 - 1, s1, s1 - 1, s1 - 2, s1 - 3}, 50, 0, 0, 0}; }

TEST(SwingPattern, ShapesOfTroughAndPeak) {
  struct Case {
    double s4, s3, s2, s1, s0;
    bool isTrough, isPeak;
  };
  const Case cases[] = {
      {9, 8, 7, 6, 7, true, false},   // three falls, then a rise
      {6, 7, 8, 9, 8, false, true},   // three rises, then a fall
      {9, 8, 7, 6, 6, false, false},  // no rise after the falls
      {6, 7, 8, 9, 9, false, false},  // no fall after the rises
      {9, 8, 8, 6, 7, false, false},  // a flat step among the falls
      {9, 8, 7, 6, kNaN, false, false},
  };
  for (const Case& c : cases) {
    SwingPattern p;
    p.troughRsi = p.peakRsi = -1;
    SwingWindow w{{c.s0, c.s1, c.s2, c.s3, c.s4}, 50, 42, 0, 0};
    EXPECT_EQ(SwingPattern::isTurn(w.s), c.isTrough || c.isPeak);
    p.grade(w);
    EXPECT_EQ(p.troughRsi == 42, c.isTrough) << c.s4 << " " << c.s3 << " " << c.s2 << " " << c.s1 << " " << c.s0;
    EXPECT_EQ(p.peakRsi == 42, c.isPeak) << c.s4 << " " << c.s3 << " " << c.s2 << " " << c.s1 << " " << c.s0;
  }
}

// With avg50 at 50 the bands are lower = 60 - 50 / 1.68 (about 30.2) and
// upper = 40 + 50 / 1.68 (about 69.8).
TEST(SwingPattern, CodesAgainstBandsAndMemories) {
  struct Case {
    const char* name;
    SwingWindow w;
    double memoryRsi, memoryPrice;
    int code;
  };
  auto with = [](SwingWindow w, double rsi, double price) {
    w.rsi = rsi;
    w.price = price;
    return w;
  };
  const Case cases[] = {
      {"trough below band, price up, rsi not up", with(trough(25), 40, 105), 40, 100, 2},
      {"same trough above band", with(trough(35), 40, 105), 40, 100, 0},
      {"trough, lower price, higher rsi", with(trough(40), 45, 95), 40, 100, 3},
      {"trough, higher price, higher rsi", with(trough(40), 45, 105), 40, 100, 1},
      {"trough, divergence beats the band", with(trough(25), 45, 95), 40, 100, 3},
      {"trough above lower + 50, divergence gives nothing", with(trough(81), 45, 95), 40, 100, 0},
      {"peak above band, price not up", with(peak(75), 60, 100), 70, 100, -2},
      {"peak, lower price, lower rsi", with(peak(65), 60, 95), 70, 100, -1},
      {"peak, higher price, lower rsi", with(peak(60), 60, 105), 70, 100, -3},
      {"peak, higher price, higher rsi", with(peak(60), 75, 105), 70, 100, 0},
      {"peak above band, lower price and rsi", with(peak(81), 60, 95), 70, 100, -2},
  };
  for (const Case& c : cases) {
    SwingPattern p;
    p.troughRsi = p.peakRsi = c.memoryRsi;
    p.troughPrice = p.peakPrice = c.memoryPrice;
    EXPECT_EQ(p.grade(c.w), c.code) << c.name;
  }
}

// avg50 at 20: lower = 60 - 80 / 1.68 (about 12.4); avg50 at 80: upper =
// 80 / 1.68 + 40 (about 87.6). The memories hold no divergence.
TEST(SwingPattern, BandsFollowTheRsiAverage) {
  struct Case {
    SwingWindow w;
    double avg50;
    int code;
  };
  const Case cases[] = {
      {trough(15), 20, 0}, {trough(15), 50, 2}, {trough(10), 20, 2},
      {peak(85), 80, 0},   {peak(85), 50, -2},  {peak(90), 80, -2},
  };
  for (Case c : cases) {
    SwingPattern p;
    p.troughRsi = 100;
    c.w.avg50 = c.avg50;
    EXPECT_EQ(p.grade(c.w), c.code) << c.w.s[1] << " with avg50 " << c.avg50;
  }
}

// bandsWithin settles the bits only where every mean between its two ends gives
// them, always for a single mean, and never where a band crosses s1 in between.
TEST(SwingPattern, BandsWithinAgreeWithEveryMeanBetween) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double avg50 : {0.0, 20.0, 50.0, 50.3, 80.0, 100.0}) {
    const double lower = 60 - (100 - avg50) / 1.68;
    const double upper = avg50 / 1.68 + 40;
    for (double band : {lower + 50, lower, lower - 50, upper - 50, upper})
      for (double s1 :
           {band, std::nextafter(band, -inf), std::nextafter(band, inf), band - 1e-9, band + 1e-9, band + 3})
        for (double halfWidth : {0.0, 1e-13, 1e-9}) {
          const double low = avg50 - halfWidth, high = avg50 + halfWidth;
          unsigned bands = 0;
          const bool settled = SwingPattern::bandsWithin(s1, low, high, bands);
          if (halfWidth == 0) {
            EXPECT_TRUE(settled) << s1 << " at " << avg50;
          }
          if (s1 == band && halfWidth == 1e-9) {
            EXPECT_FALSE(settled) << s1 << " at " << avg50;
          }
          if (!settled) continue;
          for (double m = low; m <= high; m = std::nextafter(m + (high - low) / 64, inf))
            EXPECT_EQ(SwingPattern::bandsOf(s1, m), bands) << s1 << " at " << m;
          EXPECT_EQ(SwingPattern::bandsOf(s1, high), bands) << s1 << " at " << high;
        }
  }
  unsigned bands = 1;
  EXPECT_TRUE(SwingPattern::bandsWithin(kNaN, -inf, inf, bands));
  EXPECT_EQ(bands, 0u);
  EXPECT_FALSE(SwingPattern::bandsWithin(30, -inf, inf, bands));
}

TEST(SwingPattern, RemembersRsiAndMidWhateverTheCode) {
  SwingPattern p;
  SwingWindow w = trough(35);
  w.rsi = -33;  // not above troughRsi: code 0
  w.price = 7;
  w.mid = 8;
  EXPECT_EQ(p.grade(w), 0);
  EXPECT_EQ(p.troughRsi, -33);
  EXPECT_EQ(p.troughPrice, 8);  // the mid of the feed, not the stored price
  EXPECT_EQ(p.peakRsi, 0);

  SwingWindow v = peak(50);
  v.rsi = 66;
  v.mid = 9;
  p.grade(v);
  EXPECT_EQ(p.peakRsi, 66);
  EXPECT_EQ(p.peakPrice, 9);
  EXPECT_EQ(p.troughRsi, -33);

  // Neither shape: the memories stay.
  SwingWindow flat{{5, 5, 5, 5, 5}, 50, 1, 1, 1};
  EXPECT_EQ(p.grade(flat), 0);
  EXPECT_EQ(p.troughRsi, -33);
  EXPECT_EQ(p.peakRsi, 66);

  p.forget();
  EXPECT_EQ(p.troughRsi, 0);
  EXPECT_EQ(p.troughPrice, 0);
  EXPECT_EQ(p.peakRsi, 0);
  EXPECT_EQ(p.peakPrice, 0);
}

TEST(SwingPattern, NaNBlocksTheCodesThatCompareWithIt) {
  // A NaN average makes both bands NaN: a trough gets no code but is remembered.
  SwingPattern p;
  SwingWindow w = trough(25);
  w.avg50 = kNaN;
  w.rsi = 10;
  w.price = 1;
  EXPECT_EQ(p.grade(w), 0);
  EXPECT_EQ(p.troughRsi, 10);

  // A NaN remembered as troughRsi blocks codes 3 and 1, not code 2.
  p.troughRsi = kNaN;
  SwingWindow v = trough(40);
  v.rsi = 45;
  v.price = 105;
  p.troughPrice = 100;
  EXPECT_EQ(p.grade(v), 0);
  p.troughRsi = kNaN;
  v = trough(25);
  EXPECT_EQ(p.grade(v), 2);
}

}  // namespace
}  // namespace qvr
