// Packet header and command codes.
//
// Every message is a packet: a 12-byte header followed by a command-specific
// body. Header layout (little-endian):
//   0  u8   command code
//   1  u8   protocol mark, always 0x4E in requests
//   2  u16  record count (names or records in the body; some list requests
//           carry the caller's capacity here)
//   4  i16  status: 0 in requests; in replies 0 is success, anything else is
//           the server's result for the operation
//   6  u16  reserved, 0
//   8  u16  packet length, header included
//   10 u8   more flag: non-zero when another packet of the same answer follows
//   11 u8   reply flag: 0 for the streamed value writes, 1 for every request
//           that expects an answer
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace vorn {

inline constexpr size_t kHeaderSize = 12;
inline constexpr uint8_t kProtocolMark = 0x4E;
// The packet length field is 16 bits wide.
inline constexpr size_t kMaxPacketSize = 65535;
inline constexpr size_t kMaxBodySize = kMaxPacketSize - kHeaderSize;

struct PacketHeader {
  uint8_t command = 0;
  uint8_t mark = kProtocolMark;
  uint16_t count = 0;
  int16_t status = 0;
  uint16_t reserved = 0;
  uint16_t length = kHeaderSize;
  uint8_t more = 0;
  uint8_t reply = 0;

  size_t body_size() const { return length > kHeaderSize ? length - kHeaderSize : 0; }
};

inline void EncodeHeader(const PacketHeader& h, uint8_t* out) {
  out[0] = h.command;
  out[1] = h.mark;
  EncodeFixed16(out + 2, h.count);
  EncodeFixed16(out + 4, static_cast<uint16_t>(h.status));
  EncodeFixed16(out + 6, h.reserved);
  EncodeFixed16(out + 8, h.length);
  out[10] = h.more;
  out[11] = h.reply;
}

inline PacketHeader DecodeHeader(const uint8_t* in) {
  PacketHeader h;
  h.command = in[0];
  h.mark = in[1];
  h.count = DecodeFixed16(in + 2);
  h.status = static_cast<int16_t>(DecodeFixed16(in + 4));
  h.reserved = DecodeFixed16(in + 6);
  h.length = DecodeFixed16(in + 8);
  h.more = in[10];
  h.reply = in[11];
  return h;
}

// The command table: code, name. Several operations that differ only in how
// the reply is treated share one code.
#define VORN_COMMANDS(X)                 \
  X(0x20, Login)                         \
  X(0x2A, CreateServ)                    \
  X(0x2B, UpdateServ)                    \
  X(0x2C, DeleteServ)                    \
  X(0x2D, CreateIdentity)                \
  X(0x2E, UpdateIdentity)                \
  X(0x2F, DeleteIdentity)                \
  X(0x30, CreateUser)                    \
  X(0x31, UpdateUser)                    \
  X(0x32, DeleteUser)                    \
  X(0x33, CreatePoint)                   \
  X(0x34, UpdatePoint)                   \
  X(0x35, DeletePoint)                   \
  X(0x36, SendMultiPoint)                \
  X(0x37, SendSinglePoint)               \
  X(0x38, LoadAllServices)               \
  X(0x39, LoadAllUsers)                  \
  X(0x3A, LoadAllIdentity)               \
  X(0x3B, LoadIdentityPermission)        \
  X(0x3C, LoadAllPermission)             \
  X(0x3D, LoadHistoryInfo)               \
  X(0x3E, GetCurrentLoginIdentity)       \
  X(0x3F, GetHistoryPoints)              \
  X(0x40, GetPointIndexes)               \
  X(0x41, GetRTValue)                    \
  X(0x42, GetRTValueList)                \
  X(0x43, GetHistRaw)                    \
  X(0x44, GetHistMatrix)                 \
  X(0x45, UpdatePointData)               \
  X(0x46, GetPointIdentities)            \
  X(0x47, PerformanceCheck)              \
  X(0x48, GetPointInstances)             \
  X(0x49, GetInstancePoints)             \
  X(0x4A, GetPointsUnderHistory)         \
  X(0x4B, GetPointInfo)                  \
  X(0x4C, CreateStringService)           \
  X(0x4D, UpdateStringService)           \
  X(0x4E, DeleteStringService)           \
  X(0x4F, CreateStringPoint)             \
  X(0x50, UpdateStringPoint)             \
  X(0x51, DeleteStringPoint)             \
  X(0x52, SendMultiStringPoint)          \
  X(0x53, SendSingleStringPoint)         \
  X(0x54, GetStringHistoryPoints)        \
  X(0x55, GetStringPointIndexes)         \
  X(0x56, GetStringRTValue)              \
  X(0x57, GetStringRTValueList)          \
  X(0x58, GetStringHist)                 \
  X(0x59, GetStringHistMatrix)           \
  X(0x5A, UpdateStringPointData)         \
  X(0x5B, GetInstanceStringPoints)       \
  X(0x5C, GetPointsUnderStringHistory)   \
  X(0x5D, GetStringPointInfo)            \
  X(0x5E, LoadAllTypes)                  \
  X(0x5F, GetPointInstancesUnderType)    \
  X(0x60, DeletePointData)               \
  X(0x61, GetPointStat)                  \
  X(0x62, GetHistSnap)                   \
  X(0x63, CreateOrUpdatePointExtendData) \
  X(0x64, DeletePointExtendData)         \
  X(0x65, SearchPointExtendData)         \
  X(0x66, SearchPointExtendBackUpData)   \
  X(0x67, CreateOrUpdateInstanceDesc)    \
  X(0x68, RemoveInstanceDesc)            \
  X(0x69, SearchInstance)                \
  X(0x6A, GetHistoryPointsEX)            \
  X(0x6B, GetPointID)                    \
  X(0x6D, CreateImageService)            \
  X(0x6E, UpdateImageService)            \
  X(0x6F, DeleteImageService)            \
  X(0x70, CreateImagePoint)              \
  X(0x71, UpdateImagePoint)              \
  X(0x72, DeleteImagePoint)              \
  X(0x73, SendMultiImagePoint)           \
  X(0x74, SendSingleImagePoint)          \
  X(0x75, GetImageHistoryPoints)         \
  X(0x76, GetImagePointIndexes)          \
  X(0x77, GetImageRTValue)               \
  X(0x78, GetImageRTValueList)           \
  X(0x79, GetImageHist)                  \
  X(0x7A, GetImageHistMatrix)            \
  X(0x7B, UpdateImagePointData)          \
  X(0x7C, GetInstanceImagePoints)        \
  X(0x7D, GetPointsUnderImageHistory)    \
  X(0x7E, GetImagePointInfo)             \
  X(0x7F, TracePoint)                    \
  X(0x80, InitMultiPoint)                \
  X(0x81, GetInstanceDescID)

enum class Cmd : uint8_t {
#define VORN_CMD_ENUM(code, name) k##name = code,
  VORN_COMMANDS(VORN_CMD_ENUM)
#undef VORN_CMD_ENUM
};

// Name of a command code, or nullptr for a code the protocol does not have.
const char* CommandName(uint8_t code);

// The value writes travel with reply flag 0; every other request with 1.
constexpr uint8_t ReplyFlagFor(Cmd c) {
  switch (c) {
    case Cmd::kSendMultiPoint:
    case Cmd::kSendSinglePoint:
    case Cmd::kUpdatePointData:
    case Cmd::kSendMultiStringPoint:
    case Cmd::kSendSingleStringPoint:
    case Cmd::kUpdateStringPointData:
    case Cmd::kSendMultiImagePoint:
    case Cmd::kSendSingleImagePoint:
    case Cmd::kUpdateImagePointData:
    case Cmd::kInitMultiPoint:
      return 0;
    default:
      return 1;
  }
}

// Header of a request the library sends; the length is filled in when the
// body is complete.
inline PacketHeader RequestHeader(Cmd c, uint16_t count) {
  PacketHeader h;
  h.command = static_cast<uint8_t>(c);
  h.count = count;
  h.reply = ReplyFlagFor(c);
  return h;
}

}  // namespace vorn
