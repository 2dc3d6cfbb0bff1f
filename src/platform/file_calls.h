// The file calls of Wendax: every read, write, seek, flush, close, open and
// name change of a file goes through here (and through the platform's own
// calls in files_*.cpp and lock_*.cpp, which count the same way), so that
//  - each one is checked, and a short transfer is carried on until it is
//    whole, the end of the file is reached, or the system names an error;
//  - a test can make any one of them fail, come back short or end the
//    process, and see what a run makes of it.
//
// The fault switch is built only into the test programs and the test copy of
// the tool (wendax-with-faults), and only when the build is configured with
// WENDAX_FAULT_INJECTION=ON (file_calls.cpp is built twice, see
// src/platform/CMakeLists.txt): wendax.dll and the wendax program never have
// it, read none of the variables below and count nothing.
//
// Where it is built in, the fault of a test is set in the process's
// environment:
//   WENDAX_FAULT=N:KIND   the Nth file call (counting from 1) of the process
//                         KIND = eio | enospc | eacces (fails with that
//                         reason) | short (moves half of what it was asked,
//                         at least one byte) | kill (the process is killed
//                         before the call, as by a power cut)
//   WENDAX_FAULT_LOG=PATH the call that was hit is noted in PATH (one line:
//                         "N call"), so that the test knows it was reached.
//                         PATH is made for it: a file or a link already
//                         there is left alone and nothing is noted.
// Without WENDAX_FAULT every call goes straight to the system; the cost is
// one counter step per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

namespace wendax {

namespace platform {

// What the test's fault makes of one file call.
enum class CallFault { None, Fail, Short };

// Counts one file call named `call` (for the fault log). None: go on. Fail:
// errno holds the reason the call must answer with. Short: a transfer moves
// less than it was asked. A kill never returns.
CallFault CountFileCall(const char* call);

// fopen, counted. Null with errno on failure.
std::FILE* OpenStream(const std::string& path, const char* mode);

// Reads n bytes into data. True with got == n, or got < n at the end of the
// file; false with errno when the system reported an error (got tells what
// was read before it).
bool ReadStream(std::FILE* stream, void* data, size_t n, size_t& got);

// Writes all n bytes; false with errno when they could not all be written.
bool WriteStream(std::FILE* stream, const void* data, size_t n);

// fseek / ftell / fflush, counted; false (or -1) with errno on failure.
bool SeekStream(std::FILE* stream, long offset, int origin);
long TellStream(std::FILE* stream);
bool FlushStream(std::FILE* stream);

// Closes the stream (always; it is gone afterwards). False with errno when
// the close reported an error: what was buffered may not have been written.
bool CloseStream(std::FILE* stream);

// Removes the file at path; false with the reason in error.
bool RemoveFile(const std::string& path, std::error_code& error);

// The whole of standard input, read to its end straight from the system
// (read(0) / _read(0)), each read counted as the call "read stdin". False
// with the system's reason in error when a read fails (a directory given as
// the input, an I/O error): what came before it is no whole input.
bool ReadStandardInput(std::string& bytes, std::error_code& error);

// ---- Whole files read with the counted calls --------------------------------

// Reads the file at path from start to end, block by block: size(n) first
// learns how many bytes the file holds now (a hint: it may still change;
// not called when the system cannot tell), then each block is handed to
// take(data, n) as it comes. False with the system's reason in error when
// the file cannot be opened or a read fails (the blocks taken by then were
// all read well).
bool ReadFileBlocks(const std::string& path, const std::function<void(uint64_t size)>& size,
                    const std::function<void(const char* data, size_t n)>& take, std::error_code& error);

// The whole file at path into bytes, with room made for all of it at once
// (in large pages where the system grants them). progress(read, total),
// when given, learns after each block how many bytes are read and how many
// the file held when the read began (0 when that cannot be told). False
// with the system's reason (bytes empty) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::error_code& error,
                   const std::function<void(size_t read, size_t total)>& progress = nullptr);

}  // namespace platform

}  // namespace wendax
