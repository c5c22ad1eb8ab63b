#pragma once
// A pixel position or step of the front end.
#include <cstdint>

struct sPoint {
    int32_t x = 0;
    int32_t y = 0;
};
static_assert(sizeof(sPoint) == 8);

constexpr bool operator==(const sPoint& p, const sPoint& q) {
    return p.x == q.x && p.y == q.y;
}
constexpr bool operator<(const sPoint& p, const sPoint& q) {
    return p.x != q.x ? p.x < q.x : p.y < q.y;
}
