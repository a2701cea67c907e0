// Every operator and assignment operator of the set-variable and the
// variable-plus command at the edges of the value range. Integer mode
// saturates only sums, differences and products at ±2,000,000,000; quotients,
// remainders, minimum, maximum and magnitudes keep the whole int32 range.
// Real mode saturates every result. Division and remainder by 0 divide by 1;
// INT_MIN ÷ -1 and |INT_MIN| are held at 2,000,000,000.
#include <climits>
#include <sstream>

#include "set_variable_fixture.h"

namespace setvar_test {
namespace {

// Runs the two commands over tables of edge values, one command per row, and compares the number
// left in V10 with the row's last column. Set-variable rows go through RunScript, which packs the
// operators and option flags into one argument; variable-plus rows have a loop of their own,
// because their value comes from a query and not from operands. The limit below is smaller than
// the int32 range, so a result of MAX or MIN proves that no saturation took place.
constexpr int32_t TWO_B = 2000000000;
constexpr int32_t MAX = INT_MAX;
constexpr int32_t MIN = INT_MIN;

// Calculations of the right side (option bits 12..15).
enum Calc { Plus, Minus, Times, Over, Mod, And, Random };
// Assignment operators (option bits 8..11).
enum Assign { Is, PlusIs, MinusIs, TimesIs, OverIs, ModIs, AtLeast, AtMost, AbsOf, AngleOf, SinOf, CosOf };

// Indexed by the value of Calc, so the order must follow that enum.
constexpr const char* kCalcNames[] = {"+", "-", "*", "/", "mod", "AND", "random"};
// Indexed by the value of Assign, for the traces of both commands.
constexpr const char* kAssignNames[] = {"=", "+=", "-=", "*=", "/=", "mod=", "at least", "at most",
                                        "= |x| of", "= angle of", "= sine of", "= cosine of"};

// Makes the command take a and b as plain numbers. Without it they could be read as variable ids,
// as the other set-variable tests do with S0.
constexpr int32_t kLiterals = 4 | 8;
constexpr int32_t kReal = 2;
// Limits the stored result to ±999,999; the same bit works in both commands.
constexpr int32_t kMillion = 1;

// One set-variable command: with the target at y, "y <assign> (a <calc> b)"
// stores `stored`.
struct Line {
  // The target's value before the command. Is overwrites it, so a nonzero y in such a row shows
  // that the old value does not leak into the result.
  int32_t y;
  Assign assign;
  int32_t a;
  Calc calc;
  int32_t b;
  int32_t stored;
};

// Gives the trace for a failing row, such as "integer: y = 0; y = (2147483647 + 0)" for MAX plus 0
// with no options.
std::string Describe(const Line& l, int32_t options) {
  std::ostringstream s;
  s << ((options & kReal) ? "real: " : "integer: ") << "y = " << l.y << "; y " << kAssignNames[l.assign] << " ("
    << l.a << " " << kCalcNames[l.calc] << " " << l.b << ")" << ((options & kMillion) ? " within a million" : "");
  return s.str();
}

class SaturationEdges : public SetVariable {
 protected:
  // All rows of a call share the same options. The operators are shifted into place beside them:
  // PlusIs with And in integer mode gives 12 | 1 << 8 | 5 << 12 = 20748.
  void RunScript(const std::vector<Line>& lines, int32_t options) {
    for (const Line& l : lines) {
      SCOPED_TRACE(Describe(l, options));
      // Set anew for each row, so no row depends on the result before it. Values beyond
      // ±2,000,000,000 must survive this step, or the rows starting from MAX and MIN would test
      // nothing.
      Put(V10, l.y);
      Run(121, {V10, l.a, l.b, kLiterals | options | (l.assign << 8) | (l.calc << 12)});
      EXPECT_EQ(Get(V10), l.stored);
    }
  }
};

// Is stores the right side as it comes, so only the calculation is under test. MAX + 0 drops to
// TWO_B though it fits an int32, while MAX / 1 stays MAX. MIN / -1 would be 2147483648, which does
// not fit, and is held at TWO_B. MIN mod MAX is -1, since MIN = -1 * MAX - 1. Random gets equal
// bounds to leave one possible answer.
TEST_F(SaturationEdges, IntegerRightSides) {
  RunScript({
                {0, Is, TWO_B, Plus, 0, TWO_B},
                {0, Is, TWO_B, Plus, 1, TWO_B},
                {0, Is, MAX, Plus, 0, TWO_B},
                {0, Is, MAX, Plus, MAX, TWO_B},
                {0, Is, MIN, Plus, 0, -TWO_B},
                {0, Is, -TWO_B, Plus, -1, -TWO_B},
                {0, Is, -TWO_B, Minus, 1, -TWO_B},
                {0, Is, 0, Minus, MIN, TWO_B},
                {0, Is, MAX, Minus, 0, TWO_B},
                {0, Is, MIN, Minus, MAX, -TWO_B},
                {0, Is, TWO_B, Times, 1, TWO_B},
                {0, Is, MAX, Times, MAX, TWO_B},
                {0, Is, MIN, Times, MAX, -TWO_B},
                {0, Is, MIN, Times, -1, TWO_B},
                // Quotients keep the whole range.
                {0, Is, 2100000000, Over, 1, 2100000000},
                {0, Is, -2100000000, Over, 1, -2100000000},
                {0, Is, MAX, Over, 1, MAX},
                {0, Is, MIN, Over, 1, MIN},
                {0, Is, MAX, Over, -1, -MAX},
                {0, Is, MAX, Over, 0, MAX},
                {0, Is, MIN, Over, 0, MIN},
                {0, Is, MIN, Over, -1, TWO_B},
                {0, Is, MIN, Mod, -1, 0},
                {0, Is, MAX, Mod, 0, 0},
                {0, Is, MIN, Mod, 0, 0},
                {0, Is, MIN, Mod, MAX, -1},
                {0, Is, MAX, Mod, MIN, MAX},
                {0, Is, MIN, And, -1, MIN},
                {0, Is, MAX, And, -1, MAX},
                {0, Is, MAX, Random, MAX, MAX},
                {0, Is, MIN, Random, MIN, MIN},
            },
            0);
}

// AND is used because a + 0 would already be cut to TWO_B before the assignment saw it. The last
// rows differ: the angle takes a and b as two coordinates, so MAX and MAX give 450, in tenths of a
// degree. Sine and cosine come in thousandths: MIN / MIN is 1, a tenth of a degree, whose cosine
// of about 999.998 is cut to 999.
TEST_F(SaturationEdges, IntegerAssignments) {
  // "a AND -1" hands a to the assignment unchanged.
  RunScript({
                {5, Is, MAX, And, -1, MAX},
                {5, Is, MIN, And, -1, MIN},
                {TWO_B, PlusIs, 1, And, -1, TWO_B},
                {MAX, PlusIs, 0, And, -1, TWO_B},
                {MIN, PlusIs, 0, And, -1, -TWO_B},
                {1900000000, PlusIs, MAX, And, -1, TWO_B},
                {-TWO_B, PlusIs, -1, And, -1, -TWO_B},
                {-TWO_B, MinusIs, 1, And, -1, -TWO_B},
                {0, MinusIs, MIN, And, -1, TWO_B},
                {MIN, MinusIs, 0, And, -1, -TWO_B},
                {MAX, TimesIs, MAX, And, -1, TWO_B},
                {MAX, TimesIs, 1, And, -1, TWO_B},
                {MIN, TimesIs, 1, And, -1, -TWO_B},
                {MIN, TimesIs, -1, And, -1, TWO_B},
                // Quotients keep the whole range.
                {2100000000, OverIs, 1, And, -1, 2100000000},
                {MAX, OverIs, 1, And, -1, MAX},
                {MIN, OverIs, 1, And, -1, MIN},
                {MAX, OverIs, -1, And, -1, -MAX},
                {MAX, OverIs, 0, And, -1, MAX},
                {MIN, OverIs, 0, And, -1, MIN},
                {MIN, OverIs, -1, And, -1, TWO_B},
                {MIN, ModIs, -1, And, -1, 0},
                {MAX, ModIs, 0, And, -1, 0},
                {MIN, ModIs, MAX, And, -1, -1},
                {MIN, AtLeast, MAX, And, -1, MAX},
                {MAX, AtLeast, MIN, And, -1, MAX},
                {MAX, AtMost, MIN, And, -1, MIN},
                {MIN, AtMost, MAX, And, -1, MIN},
                // Magnitudes keep the whole range.
                {0, AbsOf, -2100000000, And, -1, 2100000000},
                {0, AbsOf, -MAX, And, -1, MAX},
                {0, AbsOf, MAX, And, -1, MAX},
                {0, AbsOf, MIN, And, -1, TWO_B},
                {0, AngleOf, MIN, Plus, 0, 1800},
                {0, AngleOf, MAX, Plus, MAX, 450},
                {0, SinOf, -900, Plus, 0, -1000},
                {0, CosOf, MIN, Over, MIN, 999},
            },
            0);
}

// Quotients, minimum and magnitude escape the limit of sums, so the million limit has to cut
// values as large as MAX and MIN by itself.
TEST_F(SaturationEdges, IntegerResultsWithinAMillion) {
  RunScript({
                {0, Is, MAX, Over, 1, 999999},
                {0, Is, MIN, Over, 1, -999999},
                {0, AbsOf, MIN, And, -1, 999999},
                {MIN, OverIs, -1, And, -1, 999999},
                {-5, AtMost, MIN, And, -1, -999999},
            },
            kMillion);
}

// MAX / 2 gives 1073741823, not 1000000000, so operands enter the calculation whole and only the
// result is limited; the half is dropped. Unlike integer mode, AND is limited too, and random
// stores 0. The old value 9 in that row shows that the 0 was really written.
TEST_F(SaturationEdges, RealRightSidesAreAllSaturated) {
  RunScript({
                {0, Is, MAX, Plus, MAX, TWO_B},
                {0, Is, MIN, Plus, MIN, -TWO_B},
                {0, Is, MIN, Minus, MAX, -TWO_B},
                {0, Is, MAX, Times, MAX, TWO_B},
                {0, Is, MIN, Times, -1, TWO_B},
                {0, Is, MIN, Times, 1, -TWO_B},
                {0, Is, 2100000000, Over, 1, TWO_B},
                {0, Is, MIN, Over, -1, TWO_B},
                {0, Is, MIN, Over, 0, -TWO_B},
                {0, Is, MAX, Over, 0, TWO_B},
                {0, Is, MAX, Over, 2, 1073741823},
                {0, Is, MIN, Mod, -1, 0},
                {0, Is, MAX, Mod, 0, 0},
                {0, Is, MIN, And, -1, -TWO_B},
                {0, Is, MAX, And, -1, TWO_B},
                {9, Is, MAX, Random, MAX, 0},
            },
            kReal);
}

// At least and at most are limited even when the old y wins: MAX at least 0 stores TWO_B, where
// integer mode keeps such a y whole.
TEST_F(SaturationEdges, RealAssignmentsAreAllSaturated) {
  // In real mode "a + 0" hands a to the assignment unchanged.
  RunScript({
                {0, Is, MAX, Plus, 0, TWO_B},
                {MAX, PlusIs, 0, Plus, 0, TWO_B},
                {TWO_B, PlusIs, 1, Plus, 0, TWO_B},
                {MIN, MinusIs, MAX, Plus, 0, -TWO_B},
                {0, MinusIs, MIN, Plus, 0, TWO_B},
                {MIN, TimesIs, -1, Plus, 0, TWO_B},
                {MAX, TimesIs, MAX, Plus, 0, TWO_B},
                {MAX, TimesIs, 1, Plus, 0, TWO_B},
                {2100000000, OverIs, 1, Plus, 0, TWO_B},
                {MIN, OverIs, -1, Plus, 0, TWO_B},
                {MIN, OverIs, 0, Plus, 0, -TWO_B},
                {MIN, ModIs, -1, Plus, 0, 0},
                {MAX, ModIs, 0, Plus, 0, 0},
                {MAX, AtLeast, 0, Plus, 0, TWO_B},
                {MIN, AtMost, 0, Plus, 0, -TWO_B},
                {0, AbsOf, MIN, Plus, 0, TWO_B},
                {0, AbsOf, 2100000000, Plus, 0, TWO_B},
                {0, AbsOf, -2100000000, Plus, 0, TWO_B},
                {0, AngleOf, MIN, Plus, 0, 1800},
                {0, SinOf, -900, Plus, 0, -1000},
            },
            kReal);
}

// One variable-plus command whose query gives v: with the target at y,
// "y <assign> v" stores `stored`.
struct PlusLine {
  int32_t y;
  Assign assign;
  int32_t v;
  int32_t stored;
};

TEST_F(SaturationEdges, VariablePlusAssignments) {
  // The queried value is the common-event number the script runs for.
  const PlusLine lines[] = {
      {0, Is, MAX, MAX},
      {0, Is, MIN, MIN},
      {TWO_B, PlusIs, 1, TWO_B},
      {MAX, PlusIs, 0, TWO_B},
      {MIN, MinusIs, 0, -TWO_B},
      {0, MinusIs, MIN, TWO_B},
      {MAX, TimesIs, MAX, TWO_B},
      {MIN, TimesIs, -1, TWO_B},
      {2100000000, OverIs, 1, 2100000000},
      {MAX, OverIs, 1, MAX},
      {MIN, OverIs, 1, MIN},
      {MAX, OverIs, 0, MAX},
      {MIN, OverIs, 0, MIN},
      {MIN, OverIs, -1, TWO_B},
      {MIN, ModIs, -1, 0},
      {MAX, ModIs, 0, 0},
      {MIN, AtLeast, MAX, MAX},
      {MAX, AtMost, MIN, MIN},
      {0, AbsOf, -2100000000, 2100000000},
      {0, AbsOf, MAX, MAX},
      {0, AbsOf, -MAX, MAX},
      {0, AbsOf, MIN, TWO_B},
  };
  for (const PlusLine& l : lines) {
    SCOPED_TRACE(::testing::Message() << "y = " << l.y << "; y " << kAssignNames[l.assign] << " " << l.v);
    // Must be set before Run, on the same interpreter that Run hands to the command, since the
    // query reads it from there.
    MainInterpreter().commonEventId = l.v;
    Put(V10, l.y);
    Run(124, {V10, (3 << 12) | (l.assign << 8), 17});
    EXPECT_EQ(Get(V10), l.stored);
  }
  // The assignment bits are 0 here, which is Is, so what the last row left in V10 does not matter.
  MainInterpreter().commonEventId = MAX;
  Run(124, {V10, (3 << 12) | kMillion, 17});
  EXPECT_EQ(Get(V10), 999999);
}

}  // namespace
}  // namespace setvar_test
