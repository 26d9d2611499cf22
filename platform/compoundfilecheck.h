#pragma once
// A structural check of a compound file's bytes, made before the bytes reach libgsf's
// reader. That reader trusts the file: it follows sector chains until they end, walks the
// directory by recursion and allocates what the header claims, so a looping chain or a
// cycling directory would hang it or exhaust memory. The check accepts only files in which
//  - the header is one of the two standard forms (512-byte sectors, version 3, or
//    4096-byte sectors, version 4; 64-byte mini sectors; 4096-byte mini-stream limit);
//  - every sector named by the header and the FAT extension lies inside the file, once;
//  - every chain that the reader follows stays inside the file and ends without looping
//    (chains may share tails, as some writers leave them), and all of them together are
//    bounded in length;
//  - every FAT and mini-FAT entry either names an entry of its table or is a marker;
//  - the directory is no longer than the root and kMaxDirectoryEntries entries need;
//  - the directory tree reached from the root visits each entry once, holds only
//    storages and streams with terminated UTF-16 names, at most kMaxDirectoryEntries of
//    them (which bounds the links on any way down as well), with storages nested at
//    most kMaxStorageDepth deep;
//  - every stream's size fits in its chain, and mini-stream sectors lie inside the mini
//    stream;
//  - all streams together hold at most kMaxStreamBytesPerFileByte times the file's
//    bytes. Streams of a sound file never share their sectors, so their sizes add up to
//    less than the file; streams sharing one chain would make the reader copy the same
//    bytes again for each of them.
// Entries that the tree does not reach are ignored, as every reader ignores them.

#include "platform/storage.h"

#include <cstddef>
#include <cstdint>

// libgsf's reader recurses once per link on the way down the directory tree, and keeps
// each storage's children in a list that it sorts by insertion, so its reading costs the
// square of their number; an edit-data file has a few hundred.
inline constexpr std::uint32_t kMaxDirectoryEntries = 4096;
// Storages within storages; the reader and the storage manager build their trees by
// recursion, and edit-data files hold no storage at all.
inline constexpr int kMaxStorageDepth = 32;
inline constexpr std::uint64_t kMaxStreamBytesPerFileByte = 2;

// S_OK for a sound file; STG_E_FILEALREADYEXISTS when the bytes are not a compound file
// at all; STG_E_INVALIDHEADER or STG_E_DOCFILECORRUPT for a damaged one.
HRESULT CheckCompoundFile(const std::uint8_t* data, std::size_t size);
