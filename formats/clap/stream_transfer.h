// Whole buffers through a host's streams, which may move fewer bytes than asked on any call:
// the calls are repeated until everything has moved, and given up at the first call that moves
// nothing, reports an error or claims more than was asked, and after a bounded number of calls
// (a stream that moved a byte a call would still finish).
#pragma once

#include "formats/clap/clap_abi.h"

#include <cstddef>

constexpr int kStreamCallLimit = 256;

// True once all `size` bytes are read into `buffer`.
bool readFully(const clap_istream* stream, unsigned char* buffer, std::size_t size);

// Up to `size` bytes into `buffer`, until the stream ends, fails or lies: how many were read.
std::size_t readUpTo(const clap_istream* stream, unsigned char* buffer, std::size_t size);

// True once all `size` bytes are written.
bool writeFully(const clap_ostream* stream, const unsigned char* buffer, std::size_t size);
