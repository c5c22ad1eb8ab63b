#pragma once
// SHA-256 and its keyed form (HMAC), for the join challenge: small enough to keep here rather
// than take a cryptography library for one hash.
#include <array>
#include <cstdint>
#include <span>

using tDpDigest = std::array<uint8_t, 32>;

tDpDigest DpSha256(std::span<const uint8_t> data);
tDpDigest DpHmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);
// Compares every byte whatever the first difference, so the time taken tells nothing.
bool DpDigestsEqual(const tDpDigest& a, const tDpDigest& b);
