// The comparisons of start and page conditions, by the code the data files
// store: 0 >, 1 >=, 2 ==, 3 <=, 4 <, 5 !=, 6 all bits of the mask set
// ((left & right) == maskTarget); any other code never holds.
#pragma once

#include <cstdint>

inline bool ConditionHolds(int comparison, int32_t left, int32_t right, int32_t maskTarget) {
  switch (comparison) {
    case 0: return left > right;
    case 1: return left >= right;
    case 2: return left == right;
    case 3: return left <= right;
    case 4: return left < right;
    case 5: return left != right;
    case 6: return (left & right) == maskTarget;
    default: return false;
  }
}
