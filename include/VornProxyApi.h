/*
 * VornProxyApi.h - the flat C interface of the VornProxyApi client library.
 *
 * The library talks to a process-data server: it connects by host and TCP
 * port, logs in, writes numeric, string and image values, reads current
 * values and history, and maintains the server's configuration objects.
 * Hosts work through communication keys (small numbers handed out by
 * InitCommunicationKey) or through the process-wide global connection.
 *
 * Conventions
 *
 *  1. Ownership. The caller owns every buffer, input and output alike. The
 *     library never keeps a pointer to caller memory after a call returns and
 *     never hands out memory the caller would have to free.
 *  2. Results. Every keyed export returns an int32_t: VORN_OK (0) on success,
 *     one of the VORN_E_* codes below, or the server's status from a reply
 *     (a 16-bit signed value widened to 32 bits; it may be any other value,
 *     positive ones included). History reads may also return a Basic Data
 *     decoder code (VORN_E_BD_*) or a Snappy status (VORN_E_SNAPPY_*).
 *  3. NULL. No pointer argument may be NULL unless its description says so.
 *  4. Texts. Text arguments are NUL-terminated 8-bit strings. The library
 *     makes no character-set conversion anywhere; bytes travel as they are.
 *  5. Fixed text fields. Names and texts inside records are fixed char
 *     fields (mostly VORN_NAME_SIZE = 200 bytes) holding a NUL-terminated
 *     text. The library sends a field's text up to its first NUL. A text that
 *     selects something (a host, a user, a point, service or instance name)
 *     and does not fit its field is refused with VORN_E_INVALID_ARGUMENT
 *     before anything is sent; it is never cut, since a cut name would
 *     address another object. Other texts that do not fit are cut. When the
 *     library fills a record from a reply it zeroes the record first, and
 *     every text field it fills ends with a NUL inside the field, except a
 *     string value, which may fill all 200 bytes of its field. Raw byte
 *     fields (image data, index entry data) carry no NUL.
 *  6. Layout. Records are packed with 1-byte alignment: fields follow each
 *     other without gaps, numbers in the host's (little-endian) byte order.
 *     Their sizes are part of the interface and are checked at compile time.
 *  7. Lists. List reads take a caller array, its capacity in records and a
 *     count out. The count is set to 0 first; the records that fit are
 *     delivered; VORN_E_CAPACITY reports that some did not.
 *  8. Time. Times are seconds since 1970-01-01 00:00 UTC.
 *  9. Threads. Any thread may call any export at any time, also on the same
 *     key; calls on one key are serialised inside the library.
 */
#ifndef VORN_PROXY_API_H
#define VORN_PROXY_API_H

#include <stdint.h>

/* ------------------------------------------------------------------------ */
/* Version                                                                  */
/* ------------------------------------------------------------------------ */

#define VORN_PROXY_API_VERSION_MAJOR 1
#define VORN_PROXY_API_VERSION_MINOR 0
#define VORN_PROXY_API_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH, for #if comparisons. */
#define VORN_PROXY_API_VERSION_NUMBER                                          \
  (VORN_PROXY_API_VERSION_MAJOR * 10000 + VORN_PROXY_API_VERSION_MINOR * 100 + \
   VORN_PROXY_API_VERSION_PATCH)

/* ------------------------------------------------------------------------ */
/* Export and calling-convention macros                                     */
/* ------------------------------------------------------------------------ */

/* VORN_BUILDING_LIBRARY is defined while the library itself is compiled. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(VORN_BUILDING_LIBRARY)
#define VORN_API __declspec(dllexport)
#else
#define VORN_API __declspec(dllimport)
#endif
/* x64 Windows has a single calling convention; naming cdecl keeps the export
 * names undecorated should a 32-bit build ever be made. */
#define VORN_CALL __cdecl
#elif defined(__GNUC__) || defined(__clang__)
/* The library is built with hidden visibility; only marked names export. */
#define VORN_API __attribute__((visibility("default")))
#define VORN_CALL
#else
#define VORN_API
#define VORN_CALL
#endif

/* Compile-time check usable from C99, C11 and C++. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define VORN_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VORN_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define VORN_STATIC_ASSERT_JOIN2_(a, b) a##b
#define VORN_STATIC_ASSERT_JOIN_(a, b) VORN_STATIC_ASSERT_JOIN2_(a, b)
/* A negative array size fails the build; one typedef per line keeps names unique. */
#define VORN_STATIC_ASSERT(cond, msg) \
  typedef char VORN_STATIC_ASSERT_JOIN_(vorn_static_assert_line_, __LINE__)[(cond) ? 1 : -1]
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Result codes                                                             */
/* ------------------------------------------------------------------------ */

/* Success. */
#define VORN_OK 0
/* The proxy is not started: it never connected, or it has been stopped. */
#define VORN_E_NOT_STARTED (-1001)
/* Transport failure (the socket is closed and a reconnection started), or a
 * streamed write that could not be delivered now: its values wait in the
 * send buffer or a cache file and go out later; do not send them again. */
#define VORN_E_TRANSPORT (-1002)
/* No connection: the socket was closed at the moment of sending or
 * receiving, or ConnectToServer could not connect. */
#define VORN_E_NO_CONNECTION (-1003)
/* The caller's capacity was too small: the records that fit are delivered
 * and the count says how many. */
#define VORN_E_CAPACITY (-1004)
/* The communication key is not registered. */
#define VORN_E_KEY (-1005)
/* Invalid time range: the start time lies after the end time. */
#define VORN_E_TIME_RANGE (-1006)
/* Invalid argument, refused before anything is sent: a text that selects
 * something does not fit its field, a request would pass 65535 bytes, a
 * write would not fit the 1 MiB send buffer, and the like. */
#define VORN_E_INVALID_ARGUMENT (-1007)
/* A reply could not be parsed inside its body (it lies about a length or a
 * count): a protocol failure of that call. */
#define VORN_E_BAD_REPLY (-1008)
/* An internal failure caught at the interface, such as memory exhaustion. */
#define VORN_E_INTERNAL (-1009)
/* Not kept: a streamed write found the send buffer full while disconnected
 * and the cache cannot be written (a full disk, say). The values of this
 * write that had not left yet are not kept: send them again later. Values
 * answered VORN_E_TRANSPORT before are still kept. */
#define VORN_E_NOT_KEPT (-1010)

/* Codes of the Basic Data decoder (compressed numeric history). */
/* No data to decode. */
#define VORN_E_BD_NO_INPUT (-1)
/* A Huffman code tree needed more nodes than its storage holds. */
#define VORN_E_BD_TREE_OVERFLOW (-101)
/* A plain block (fewer than 10 records) is shorter than 24 bytes a record. */
#define VORN_E_BD_SHORT_PLAIN (-202)
/* A block above 24000 bytes, or a Huffman table's leaf count out of range. */
#define VORN_E_BD_TOO_LARGE (-203)
/* A block announcing more than 1000 records, or more than the output holds. */
#define VORN_E_BD_TOO_MANY_RECORDS (-204)
/* A Huffman table's first weight exceeds the record count, or too many leaves. */
#define VORN_E_BD_COUNT_MISMATCH (-301)
/* The block's format version is neither 0 nor 1. */
#define VORN_E_BD_BAD_VERSION (-302)
/* A mantissa length above 23 bits (version 0) or 52 bits (version 1). */
#define VORN_E_BD_MANTISSA_TOO_LONG (-303)
/* A time symbol above 32 bits. */
#define VORN_E_BD_TIME_SYMBOL_TOO_HIGH (-304)

/* Statuses of Snappy, passed through by string and image history reads when
 * a compressed block cannot be expanded. A malformed block that never reaches
 * Snappy gives -1 (the same value as VORN_E_BD_NO_INPUT). */
/* The compressed data are invalid, or expand to another length than their
 * preamble announces. */
#define VORN_E_SNAPPY_INVALID_INPUT 1
/* The announced length passes the expanded block, or is shorter than the
 * block's records need. */
#define VORN_E_SNAPPY_BUFFER_TOO_SMALL 2

/* ------------------------------------------------------------------------ */
/* Field sizes                                                              */
/* ------------------------------------------------------------------------ */

#define VORN_NAME_SIZE 200         /* names, descriptions and most texts */
#define VORN_UNIT_SIZE 50          /* PointInfo, StringPointInfo, ImagePointInfo unit */
#define VORN_SHORT_TEXT_SIZE 50    /* ServiceInfo short text */
#define VORN_STRING_VALUE_SIZE 200 /* a string point's value text */
#define VORN_IMAGE_SIZE 10000      /* an image point's value, raw bytes */
#define VORN_INDEX_DATA_SIZE 64    /* PointIndexEntry data */
#define VORN_VALUE_TEXT_SIZE 64    /* ValueReport value text */

/* ------------------------------------------------------------------------ */
/* Records                                                                  */
/* ------------------------------------------------------------------------ */

#pragma pack(push, 1)

/* 14 bytes. One numeric value: written by SendSinglePoint and UpdatePointData,
 * filled by real-time reads, numeric history reads and GetPointStat. The wire
 * form is the same 14 bytes. */
typedef struct NumericValue {
  uint32_t time; /* seconds since 1970 */
  double value;
  uint16_t status; /* status word; its meaning is the server's */
} NumericValue;

/* 214 bytes. A numeric value of a named point: SendMultiPoint,
 * SendMultiPointBigData, InitMultiPoint, InitMultiPointBigData. */
typedef struct MultiPointValue {
  char name[VORN_NAME_SIZE]; /* point name */
  NumericValue value;
} MultiPointValue;

/* 206 bytes. One string value: string writes, real-time and history reads. */
typedef struct StringValue {
  uint32_t time;
  char value[VORN_STRING_VALUE_SIZE]; /* text; at most 199 characters when written */
  uint16_t status;
} StringValue;

/* 406 bytes. A string value of a named point: SendMultiStringPoint. */
typedef struct MultiStringPointValue {
  char name[VORN_NAME_SIZE];
  StringValue value;
} MultiStringPointValue;

/* 10006 bytes. One image value: image writes, real-time and history reads.
 * The data always travel as the full 10000 bytes; no length is kept. */
typedef struct ImageValue {
  uint32_t time;
  uint8_t data[VORN_IMAGE_SIZE];
  uint16_t status;
} ImageValue;

/* 10206 bytes. An image value of a named point: SendMultiImagePoint. */
typedef struct MultiImagePointValue {
  char name[VORN_NAME_SIZE];
  ImageValue value;
} MultiImagePointValue;

/* 42 bytes. The statistics of one interval: GetHistStat,
 * GetHistStatNoFillTime. The average's status is always 3. */
typedef struct StatisticsValue {
  NumericValue maximum;
  NumericValue minimum;
  NumericValue average;
} StatisticsValue;

/* 204 bytes. One server performance counter: PerformanceCheck. */
typedef struct PerformanceInfo {
  char name[VORN_NAME_SIZE]; /* zero-filled behind the text */
  uint32_t value;
} PerformanceInfo;

/* 1284 bytes. A numeric point definition: CreatePoint, UpdatePoint,
 * DeletePoint, GetPointInfo, the numeric history point lists and
 * GetInstancePoints. Mind the order of the current value: value, time,
 * status, unlike NumericValue. */
typedef struct PointInfo {
  char name[VORN_NAME_SIZE]; /* the point's name, key of requests by name */
  char description[VORN_NAME_SIZE];
  uint16_t setting1; /* server-defined */
  uint64_t setting2; /* server-defined; its 8 bytes travel unchanged */
  uint32_t setting3; /* server-defined */
  uint16_t setting4; /* server-defined */
  char unit[VORN_UNIT_SIZE];
  char text1[VORN_NAME_SIZE]; /* with text2, part of DeletePoint's key */
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
  char text4[VORN_NAME_SIZE];
  uint32_t number; /* server-defined */
  double value;    /* current value (replies only) */
  uint32_t time;   /* time of value (replies only) */
  uint16_t status; /* status of value (replies only) */
} PointInfo;

/* 68 bytes. One point index entry: GetPointIndexes, GetStringPointIndexes,
 * GetImagePointIndexes. Copied unchanged from the reply. */
typedef struct PointIndexEntry {
  char data[VORN_INDEX_DATA_SIZE]; /* raw bytes, not interpreted */
  uint32_t index;
} PointIndexEntry;

/* 1464 bytes. A string point definition: string point operations, string
 * history point lists, GetInstanceStringPoints. */
typedef struct StringPointInfo {
  char name[VORN_NAME_SIZE];
  char description[VORN_NAME_SIZE];
  uint32_t setting; /* server-defined */
  char unit[VORN_UNIT_SIZE];
  char text1[VORN_NAME_SIZE]; /* with text2, part of the delete key */
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
  char text4[VORN_NAME_SIZE];
  uint32_t number;                    /* server-defined */
  char value[VORN_STRING_VALUE_SIZE]; /* current value text (replies only) */
  uint32_t time;                      /* (replies only) */
  uint16_t status;                    /* (replies only) */
} StringPointInfo;

/* 11264 bytes. An image point definition: image point operations, image
 * history point lists, GetInstanceImagePoints. As StringPointInfo, with a
 * 10000-byte value; bytes behind the received value stay zero. */
typedef struct ImagePointInfo {
  char name[VORN_NAME_SIZE];
  char description[VORN_NAME_SIZE];
  uint32_t setting;
  char unit[VORN_UNIT_SIZE];
  char text1[VORN_NAME_SIZE];
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
  char text4[VORN_NAME_SIZE];
  uint32_t number;
  uint8_t value[VORN_IMAGE_SIZE]; /* current value, raw bytes (replies only) */
  uint32_t time;
  uint16_t status;
} ImagePointInfo;

/* 456 bytes. A service, the same for numeric, string and image services:
 * service operations, LoadAllServices, LoadHistoryInfo and the selector of
 * the service-selected history point lists (which send only its name). */
typedef struct ServiceInfo {
  char name[VORN_NAME_SIZE]; /* key of delete and LoadHistoryInfo */
  char description[VORN_NAME_SIZE];
  char short_text[VORN_SHORT_TEXT_SIZE]; /* server-defined */
  uint16_t setting1;                     /* server-defined */
  uint32_t setting2;                     /* server-defined */
} ServiceInfo;

/* 204 bytes. A type: LoadAllTypes. */
typedef struct TypeInfo {
  char name[VORN_NAME_SIZE];
  uint32_t number; /* server-defined */
} TypeInfo;

/* 800 bytes. A user: CreateUser, UpdateUser, DeleteUser, LoadAllUsers. */
typedef struct UserInfo {
  char name[VORN_NAME_SIZE];  /* the user's name and key */
  char text1[VORN_NAME_SIZE]; /* server-defined */
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
} UserInfo;

/* 400 bytes. An identity: identity and user operations, and a point's
 * identity entries (where only the name is read or filled). */
typedef struct IdentityInfo {
  char name[VORN_NAME_SIZE]; /* the identity's name and key */
  char description[VORN_NAME_SIZE];
} IdentityInfo;

/* 400 bytes. A permission: CreateIdentity, UpdateIdentity (only the name is
 * sent), LoadAllPermission, LoadIdentityPermission. */
typedef struct PermissionInfo {
  char name[VORN_NAME_SIZE];
  char description[VORN_NAME_SIZE];
} PermissionInfo;

/* 808 bytes. An instance as the instance lists return it:
 * GetPointInstances, GetPointInstancesUnderType, SearchInstance. */
typedef struct InstanceInfo {
  char name[VORN_NAME_SIZE];
  uint32_t number1; /* server-defined */
  uint32_t number2; /* server-defined */
  char text1[VORN_NAME_SIZE];
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
} InstanceInfo;

/* 800 bytes. An instance description: CreateOrUpdateInstanceDesc. */
typedef struct InstanceDesc {
  char name[VORN_NAME_SIZE];  /* its name and key */
  char text1[VORN_NAME_SIZE]; /* server-defined */
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
} InstanceDesc;

/* 12 bytes. One group of PointExtendData. */
typedef struct PointExtendPair {
  uint32_t number;
  uint64_t amount; /* its 8 bytes travel unchanged */
} PointExtendPair;

/* 2084 bytes. The extend data of one point: CreateOrUpdatePointExtendData,
 * SearchPointExtendData; part of PointExtendBackUpData and
 * HistoryPointInfoEx. Every field is server-defined. */
typedef struct PointExtendData {
  PointExtendPair pair1;
  PointExtendPair pair2;
  PointExtendPair pair3;
  PointExtendPair pair4;
  PointExtendPair pair5;
  PointExtendPair pair6;
  char text1[VORN_NAME_SIZE];
  char text2[VORN_NAME_SIZE];
  char text3[VORN_NAME_SIZE];
  char text4[VORN_NAME_SIZE];
  char text5[VORN_NAME_SIZE];
  char text6[VORN_NAME_SIZE];
  char text7[VORN_NAME_SIZE];
  char text8[VORN_NAME_SIZE];
  char text9[VORN_NAME_SIZE];
  char text10[VORN_NAME_SIZE];
  uint32_t extra1;
  uint32_t extra2;
  uint32_t extra3;
} PointExtendData;

/* 2088 bytes. One backed-up copy of a point's extend data:
 * SearchPointExtendBackUpData. */
typedef struct PointExtendBackUpData {
  uint32_t back_up_number; /* server-defined */
  PointExtendData data;
} PointExtendBackUpData;

/* 3368 bytes. A numeric point with its extend data: GetHistoryPointsEX.
 * A point without extend data has `extend` all zero. */
typedef struct HistoryPointInfoEx {
  PointInfo point;
  PointExtendData extend;
} HistoryPointInfoEx;

/* 104 bytes. The value report of the global-connection readers ReadVal and
 * ReadValByFullName. Only status_word, time and value_text are written; the
 * reserved bytes keep what the caller put there. */
typedef struct ValueReport {
  uint8_t reserved0[2];
  uint16_t status_word; /* 0x1043: a non-zero value was read; 0x1003: zero or failed */
  uint32_t time;        /* time of the value; 0 when the read failed */
  uint8_t reserved1[32];
  char value_text[VORN_VALUE_TEXT_SIZE]; /* "%f" of the value, NUL-terminated, cut to fit */
} ValueReport;

#pragma pack(pop)

VORN_STATIC_ASSERT(sizeof(NumericValue) == 14, "NumericValue must be 14 bytes");
VORN_STATIC_ASSERT(sizeof(MultiPointValue) == 214, "MultiPointValue must be 214 bytes");
VORN_STATIC_ASSERT(sizeof(StringValue) == 206, "StringValue must be 206 bytes");
VORN_STATIC_ASSERT(sizeof(MultiStringPointValue) == 406, "MultiStringPointValue must be 406 bytes");
VORN_STATIC_ASSERT(sizeof(ImageValue) == 10006, "ImageValue must be 10006 bytes");
VORN_STATIC_ASSERT(sizeof(MultiImagePointValue) == 10206,
                   "MultiImagePointValue must be 10206 bytes");
VORN_STATIC_ASSERT(sizeof(StatisticsValue) == 42, "StatisticsValue must be 42 bytes");
VORN_STATIC_ASSERT(sizeof(PerformanceInfo) == 204, "PerformanceInfo must be 204 bytes");
VORN_STATIC_ASSERT(sizeof(PointInfo) == 1284, "PointInfo must be 1284 bytes");
VORN_STATIC_ASSERT(sizeof(PointIndexEntry) == 68, "PointIndexEntry must be 68 bytes");
VORN_STATIC_ASSERT(sizeof(StringPointInfo) == 1464, "StringPointInfo must be 1464 bytes");
VORN_STATIC_ASSERT(sizeof(ImagePointInfo) == 11264, "ImagePointInfo must be 11264 bytes");
VORN_STATIC_ASSERT(sizeof(ServiceInfo) == 456, "ServiceInfo must be 456 bytes");
VORN_STATIC_ASSERT(sizeof(TypeInfo) == 204, "TypeInfo must be 204 bytes");
VORN_STATIC_ASSERT(sizeof(UserInfo) == 800, "UserInfo must be 800 bytes");
VORN_STATIC_ASSERT(sizeof(IdentityInfo) == 400, "IdentityInfo must be 400 bytes");
VORN_STATIC_ASSERT(sizeof(PermissionInfo) == 400, "PermissionInfo must be 400 bytes");
VORN_STATIC_ASSERT(sizeof(InstanceInfo) == 808, "InstanceInfo must be 808 bytes");
VORN_STATIC_ASSERT(sizeof(InstanceDesc) == 800, "InstanceDesc must be 800 bytes");
VORN_STATIC_ASSERT(sizeof(PointExtendPair) == 12, "PointExtendPair must be 12 bytes");
VORN_STATIC_ASSERT(sizeof(PointExtendData) == 2084, "PointExtendData must be 2084 bytes");
VORN_STATIC_ASSERT(sizeof(PointExtendBackUpData) == 2088,
                   "PointExtendBackUpData must be 2088 bytes");
VORN_STATIC_ASSERT(sizeof(HistoryPointInfoEx) == 3368, "HistoryPointInfoEx must be 3368 bytes");
VORN_STATIC_ASSERT(sizeof(ValueReport) == 104, "ValueReport must be 104 bytes");

/* ------------------------------------------------------------------------ */
/* Communication keys and the connection                                    */
/* ------------------------------------------------------------------------ */

/* Creates a proxy, not yet connected, and writes its new communication key
 * (the smallest free number from 1) to *key. With use_cache 1 and a non-empty
 * cache_dir, writes that cannot be delivered are kept in cache files in
 * cache_dir, at most cache_cap_mib MiB, and replayed once the server is
 * reachable again. cache_dir may be "" (no cache).
 * Returns VORN_OK, or VORN_E_INVALID_ARGUMENT when cache_dir does not fit
 * its 200-byte field (no key is made then). */
VORN_API int32_t VORN_CALL InitCommunicationKey(uint32_t* key, uint8_t use_cache,
                                                const char* cache_dir, uint32_t cache_cap_mib);

/* Connects the key's proxy to host:port (a host name or dotted address),
 * stopping an earlier connection first. An empty host means this machine.
 * Returns VORN_OK when connected, VORN_E_NO_CONNECTION when the connection
 * could not be made, VORN_E_INVALID_ARGUMENT when host is longer than 49
 * characters (its field holds 50 bytes), VORN_E_KEY for an unregistered key. */
VORN_API int32_t VORN_CALL ConnectToServer(uint32_t key, const char* host, uint16_t port);

/* Returns 1 when the key is registered, its proxy started and its socket
 * open; 0 otherwise, also for an unregistered key. */
VORN_API int32_t VORN_CALL IsConnected(uint32_t key);

/* Stops the key's proxy (waiting writes are flushed when possible) and
 * frees the key for reuse. Calls still running on the key finish normally.
 * Returns VORN_OK, or VORN_E_KEY for an unregistered key. */
VORN_API int32_t VORN_CALL DisposeKey(uint32_t key);

/* Logs in with user and password and keeps both for the automatic re-login
 * after a reconnection.
 * Returns the server's status (VORN_OK when accepted), VORN_E_NOT_STARTED,
 * VORN_E_TRANSPORT, VORN_E_NO_CONNECTION, VORN_E_INVALID_ARGUMENT (user or
 * password longer than 199 characters; nothing is stored or sent) or
 * VORN_E_KEY. */
VORN_API int32_t VORN_CALL Login(uint32_t key, const char* user, const char* password);

/* Reads the server's performance counters into out[0 .. capacity-1] and
 * sets *count to the number delivered.
 * Returns VORN_OK, VORN_E_CAPACITY (the counters that fit are delivered),
 * VORN_E_NOT_STARTED, VORN_E_TRANSPORT, VORN_E_NO_CONNECTION,
 * VORN_E_BAD_REPLY, VORN_E_KEY or a server status. */
VORN_API int32_t VORN_CALL PerformanceCheck(uint32_t key, PerformanceInfo* out, uint16_t capacity,
                                            int32_t* count);

/* ------------------------------------------------------------------------ */
/* Value writes: numeric, string and image                                  */
/* ------------------------------------------------------------------------ */

/* Streamed writes (SendData, SendSinglePoint, SendMultiPoint[BigData],
 * InitMultiPoint[BigData] and the six string and image writes) append their
 * packets to the proxy's 1 MiB send buffer and send the whole buffer at once
 * when the proxy is connected and no cache file waits; no answer is read.
 * They return VORN_OK once sent. VORN_E_TRANSPORT or VORN_E_NO_CONNECTION
 * means the values wait (in the send buffer or, with caching on, a cache
 * file) and leave with a later write or the background replay: do not send
 * them again. A buffer that would overflow goes to a new cache file
 * (caching on) or is dropped (caching off). Sent bytes are kept until the
 * server has confirmed reading them (a PerformanceCheck round trip asked for
 * every 512 KiB and every 300 ms, and at DisposeKey); a lost connection
 * sends them again, so with caching on no value answered VORN_OK or
 * VORN_E_TRANSPORT is lost across server losses, and a few may arrive twice.
 *
 * Common to all value writes:
 *  - count 0 returns VORN_OK at once, whatever the proxy's state;
 *  - VORN_E_INVALID_ARGUMENT, before anything is buffered or sent, for a
 *    point name (argument or record field) without a NUL inside its 200
 *    bytes, and for a NULL array with a count above 0;
 *  - a string value that fills its 200 bytes without a NUL is cut to 199;
 *    image data always travel as the full 10000 bytes;
 *  - VORN_E_NOT_STARTED when the proxy is not started, VORN_E_KEY for an
 *    unregistered key. */

/* The caller's bytes, taken as ready-made packets. length 0 sends the
 * writes already waiting. Refused with VORN_E_INVALID_ARGUMENT: a length
 * above 1048576 (the send buffer), and bytes that are not whole packets of
 * streamed writes (commands 0x36, 0x37, 0x52, 0x53, 0x5A, 0x73, 0x74, 0x7B,
 * 0x80; mark 0x4E; lengths of at least 12 adding up to `length` exactly;
 * reply flag 0), since a request among them would put the answers to later
 * calls out of step; data may be NULL when length is 0. */
VORN_API int32_t VORN_CALL SendData(uint32_t key, const uint8_t* data, uint32_t length);

/* Values of one point: packets of at most 1699 values (command 0x37). */
VORN_API int32_t VORN_CALL SendSinglePoint(uint32_t key, const char* name,
                                           const NumericValue* values, uint16_t count);

/* Values of many points: packets of at most 112 records (command 0x36). */
VORN_API int32_t VORN_CALL SendMultiPoint(uint32_t key, const MultiPointValue* records,
                                          uint16_t count);
VORN_API int32_t VORN_CALL SendMultiPointBigData(uint32_t key, const MultiPointValue* records,
                                                 uint32_t count);

/* As SendMultiPoint, with command 0x80 (initial values). */
VORN_API int32_t VORN_CALL InitMultiPoint(uint32_t key, const MultiPointValue* records,
                                          uint16_t count);
VORN_API int32_t VORN_CALL InitMultiPointBigData(uint32_t key, const MultiPointValue* records,
                                                 uint32_t count);

/* Changes or inserts values in a point's history (command 0x45): one request
 * of at most 1699 values at a time, each answered by the server. Streamed
 * writes waiting in the send buffer stay there. Returns VORN_OK when every
 * request succeeded, else the result of the first one that failed (later
 * requests are not sent): a server status, VORN_E_TRANSPORT or
 * VORN_E_NO_CONNECTION. */
VORN_API int32_t VORN_CALL UpdatePointData(uint32_t key, const char* name,
                                           const NumericValue* values, uint16_t count);
VORN_API int32_t VORN_CALL UpdateBigPointData(uint32_t key, const char* name,
                                              const NumericValue* values, uint32_t count);

/* Deletes the point's history from start to end (command 0x60); both times
 * go to the server unchanged. Returns the server's status (VORN_E_CAPACITY
 * when any answer packet carried it), VORN_E_TRANSPORT,
 * VORN_E_NO_CONNECTION, VORN_E_INVALID_ARGUMENT, VORN_E_NOT_STARTED or
 * VORN_E_KEY. */
VORN_API int32_t VORN_CALL DeletePointData(uint32_t key, const char* name, uint32_t start,
                                           uint32_t end);

/* String values of many points: packets of at most 58 records (0x52). */
VORN_API int32_t VORN_CALL SendMultiStringPoint(uint32_t key, const MultiStringPointValue* records,
                                                uint16_t count);
/* String values of one point: packets of at most 114 values (0x53). */
VORN_API int32_t VORN_CALL SendSingleStringPoint(uint32_t key, const char* name,
                                                 const StringValue* values, uint16_t count);
/* As SendSingleStringPoint, with command 0x5A (history update). Streamed: no
 * answer is read. */
VORN_API int32_t VORN_CALL UpdateStringPointData(uint32_t key, const char* name,
                                                 const StringValue* values, uint16_t count);

/* Image values of many points: packets of at most 2 records (0x73). */
VORN_API int32_t VORN_CALL SendMultiImagePoint(uint32_t key, const MultiImagePointValue* records,
                                               uint16_t count);
/* Image values of one point: packets of at most 2 values (0x74). */
VORN_API int32_t VORN_CALL SendSingleImagePoint(uint32_t key, const char* name,
                                                const ImageValue* values, uint16_t count);
/* As SendSingleImagePoint, with command 0x7B (history update). Streamed: no
 * answer is read. */
VORN_API int32_t VORN_CALL UpdateImagePointData(uint32_t key, const char* name,
                                                const ImageValue* values, uint16_t count);

/* ------------------------------------------------------------------------ */
/* Real-time reads                                                          */
/* ------------------------------------------------------------------------ */

/* The current value of one point. *out is zeroed and filled by the reply
 * (it is left as it was when no value arrives). A string value fills up to
 * all 200 bytes of its field (a 200-byte value has no NUL); an image value
 * fills its data from the start, the rest zero; longer values are cut to the
 * field.
 * Returns VORN_OK, VORN_E_NOT_STARTED, VORN_E_TRANSPORT, VORN_E_NO_CONNECTION,
 * VORN_E_INVALID_ARGUMENT (name does not fit 200 bytes with its NUL),
 * VORN_E_BAD_REPLY (reply shorter than a record), VORN_E_KEY or a server
 * status. */
VORN_API int32_t VORN_CALL GetRTValue(uint32_t key, const char* name, NumericValue* out);
VORN_API int32_t VORN_CALL GetStringRTValue(uint32_t key, const char* name, StringValue* out);
VORN_API int32_t VORN_CALL GetImageRTValue(uint32_t key, const char* name, ImageValue* out);

/* The current values of names[0 .. count-1] into out[0 .. count-1], one
 * element per name in the order of the names. The names travel in requests of
 * at most 118 names (2 for images) under one hold of the connection. A count
 * of 0 returns VORN_OK at once. GetRTValueList zeroes all count elements
 * before anything else, also when it fails; the string and image forms leave
 * elements that no reply filled as they were. A record beyond a request's
 * names is never stored; an answer with more or fewer records than names
 * gives VORN_E_BAD_REPLY. Results as for the single reads;
 * a failure or server status ends the call and no later request is sent.
 * The requests of one call are kept in flight (sent while earlier answers
 * are still coming); after a failure the answers to those already sent are
 * read and dropped, none of their records stored. */
VORN_API int32_t VORN_CALL GetRTValueList(uint32_t key, const char* const* names, NumericValue* out,
                                          uint32_t count);
VORN_API int32_t VORN_CALL GetStringRTValueList(uint32_t key, const char* const* names,
                                                StringValue* out, uint32_t count);
VORN_API int32_t VORN_CALL GetImageRTValueList(uint32_t key, const char* const* names,
                                               ImageValue* out, uint32_t count);

/* ------------------------------------------------------------------------ */
/* History                                                                  */
/* ------------------------------------------------------------------------ */

/* History point lists ---------------------------------------------------- */

/* The points whose history the server keeps, as point definition records.
 * Four lists select by a service (only service.name is sent; it must fit its
 * field) and six filter texts passed through unchanged; three select by a
 * name and two selectors. Every list sets *count to 0 first and stores whole
 * reply packets while they fit capacity; GetPointsUnderHistory also zeroes
 * all capacity records first, the others zero each record just before
 * filling it and leave the rest as they were. For GetHistoryPointsEX, a point
 * without extend data has its `extend` part zero.
 * Returns VORN_OK, VORN_E_CAPACITY (the packets that fit are delivered),
 * VORN_E_NOT_STARTED, VORN_E_TRANSPORT, VORN_E_NO_CONNECTION,
 * VORN_E_INVALID_ARGUMENT (a name that does not fit 200 bytes, a NULL text,
 * or a request above 65535 bytes), VORN_E_BAD_REPLY, VORN_E_KEY or a server
 * status. */
VORN_API int32_t VORN_CALL GetHistoryPoints(uint32_t key, ServiceInfo service, const char* filter1,
                                            const char* filter2, const char* filter3,
                                            const char* filter4, const char* filter5,
                                            const char* filter6, PointInfo* out, uint32_t capacity,
                                            int32_t* count);
VORN_API int32_t VORN_CALL GetHistoryPointsEX(uint32_t key, ServiceInfo service,
                                              const char* filter1, const char* filter2,
                                              const char* filter3, const char* filter4,
                                              const char* filter5, const char* filter6,
                                              HistoryPointInfoEx* out, uint32_t capacity,
                                              int32_t* count);
VORN_API int32_t VORN_CALL GetStringHistoryPoints(uint32_t key, ServiceInfo service,
                                                  const char* filter1, const char* filter2,
                                                  const char* filter3, const char* filter4,
                                                  const char* filter5, const char* filter6,
                                                  StringPointInfo* out, uint32_t capacity,
                                                  int32_t* count);
VORN_API int32_t VORN_CALL GetImageHistoryPoints(uint32_t key, ServiceInfo service,
                                                 const char* filter1, const char* filter2,
                                                 const char* filter3, const char* filter4,
                                                 const char* filter5, const char* filter6,
                                                 ImagePointInfo* out, uint32_t capacity,
                                                 int32_t* count);
VORN_API int32_t VORN_CALL GetPointsUnderHistory(uint32_t key, const char* name, uint32_t selector1,
                                                 uint32_t selector2, PointInfo* out,
                                                 uint32_t capacity, int32_t* count);
VORN_API int32_t VORN_CALL GetPointsUnderStringHistory(uint32_t key, const char* name,
                                                       uint32_t selector1, uint32_t selector2,
                                                       StringPointInfo* out, uint32_t capacity,
                                                       int32_t* count);
VORN_API int32_t VORN_CALL GetPointsUnderImageHistory(uint32_t key, const char* name,
                                                      uint32_t selector1, uint32_t selector2,
                                                      ImagePointInfo* out, uint32_t capacity,
                                                      int32_t* count);
/* Numeric history.
 *
 * The single-point reads take a time range [start, end] (signed seconds,
 * both ends included) and fill out[0 .. capacity-1], setting *count to 0
 * first and then to the records stored. The sampled reads take an interval
 * in seconds; an interval below 1 means end - start + 1 (the range as one
 * sample or one interval). A value is always the number its 8-significant-
 * digit reply text stands for.
 * Results: VORN_OK; VORN_E_TIME_RANGE (start > end, nothing sent);
 * VORN_E_INVALID_ARGUMENT (a point name longer than 199 characters, nothing
 * sent); VORN_E_CAPACITY (the records that fit are stored; also when the
 * server reports -1004); VORN_E_NOT_STARTED, VORN_E_TRANSPORT,
 * VORN_E_NO_CONNECTION, VORN_E_KEY; VORN_E_BAD_REPLY (a reply block whose
 * counts run past its packet); a VORN_E_BD_* decoder code; or the server's
 * status. After a failure the records stored so far stay and *count says
 * how many. */

/* Every stored value of the point with start <= time <= end. */
VORN_API int32_t VORN_CALL GetHistRaw(uint32_t key, const char* name, int32_t start, int32_t end,
                                      NumericValue* out, uint32_t capacity, uint32_t* count);

/* One record per sample time start, start + interval, ... <= end: the latest
 * value stamped at or before it (sample times before the first value get
 * that first value; a point without values gives no record). */
VORN_API int32_t VORN_CALL GetHistSnap(uint32_t key, const char* name, int32_t start, int32_t end,
                                       int32_t interval, NumericValue* out, uint32_t capacity,
                                       uint32_t* count);

/* The values stamped exactly on a sample time, without filling. */
VORN_API int32_t VORN_CALL GetHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                          int32_t end, int32_t interval, NumericValue* out,
                                          uint32_t capacity, uint32_t* count);

/* Maximum, minimum and time-weighted average of each whole interval
 * [start + k*interval, start + (k+1)*interval) that ends at or before
 * end + 1; a shorter remainder is dropped. A value stamped before an
 * interval counts from the interval's start. An extreme or average carried
 * from before the interval is stamped with the interval's start; intervals
 * after the last value repeat the last record, stamped with their own
 * start. Among equal extremes the earliest is reported. */
VORN_API int32_t VORN_CALL GetHistStat(uint32_t key, const char* name, int32_t start, int32_t end,
                                       int32_t interval, StatisticsValue* out, uint32_t capacity,
                                       uint32_t* count);

/* As GetHistStat, but a carried extreme or average keeps its value's own
 * time, and intervals after the last value repeat the last record
 * unchanged. */
VORN_API int32_t VORN_CALL GetHistStatNoFillTime(uint32_t key, const char* name, int32_t start,
                                                 int32_t end, int32_t interval,
                                                 StatisticsValue* out, uint32_t capacity,
                                                 uint32_t* count);

/* The value of each of names[0 .. name_count-1] at `time` into
 * out[0 .. name_count-1], asked 118 names per request. out is zeroed first;
 * a record the server does not send stays zero. A name_count of 0 returns
 * VORN_OK without sending anything; a negative one, or a name longer than
 * 199 characters, VORN_E_INVALID_ARGUMENT. Any failure ends the call
 * (VORN_E_CAPACITY included, when the server reports it); a reply with more
 * records than names is VORN_E_BAD_REPLY. */
VORN_API int32_t VORN_CALL GetHistMatrix(uint32_t key, const char* const* names, int32_t time,
                                         NumericValue* out, int32_t name_count);

/* String and image history: as the numeric reads, with the snapshots
 * sampled in the library from the raw history. Texts are cut to 199
 * characters and end with a NUL inside their field. Instead of the decoder
 * codes, a compressed reply block that cannot be expanded gives -1 (its
 * data are malformed before Snappy is reached), VORN_E_SNAPPY_INVALID_INPUT
 * or VORN_E_SNAPPY_BUFFER_TOO_SMALL (it would expand past the 100 string or
 * 5 image records a block may hold, or to fewer bytes than its records
 * need). Mind the count types: i32 for the raw and snapshot-raw reads, u32
 * for the snapshots. */
VORN_API int32_t VORN_CALL GetStringHistRaw(uint32_t key, const char* name, int32_t start,
                                            int32_t end, StringValue* out, uint32_t capacity,
                                            int32_t* count);
VORN_API int32_t VORN_CALL GetStringHistSnap(uint32_t key, const char* name, int32_t start,
                                             int32_t end, int32_t interval, StringValue* out,
                                             uint32_t capacity, uint32_t* count);
VORN_API int32_t VORN_CALL GetStringHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                                int32_t end, int32_t interval, StringValue* out,
                                                uint32_t capacity, int32_t* count);
VORN_API int32_t VORN_CALL GetImageHistRaw(uint32_t key, const char* name, int32_t start,
                                           int32_t end, ImageValue* out, uint32_t capacity,
                                           int32_t* count);
VORN_API int32_t VORN_CALL GetImageHistSnap(uint32_t key, const char* name, int32_t start,
                                            int32_t end, int32_t interval, ImageValue* out,
                                            uint32_t capacity, uint32_t* count);
VORN_API int32_t VORN_CALL GetImageHistSnapRaw(uint32_t key, const char* name, int32_t start,
                                               int32_t end, int32_t interval, ImageValue* out,
                                               uint32_t capacity, int32_t* count);

/* The value of each named string or image point at `time`, asked 100
 * (string) or 2 (image) names per request. out is not zeroed in advance:
 * each record the server sends is zeroed and filled (a text is cut to 199
 * characters, image data to 10000 bytes); records it does not send are left
 * as they were. Results as GetHistMatrix. */
VORN_API int32_t VORN_CALL GetStringHistMatrix(uint32_t key, const char* const* names,
                                               uint32_t time, StringValue* out, int32_t name_count);
VORN_API int32_t VORN_CALL GetImageHistMatrix(uint32_t key, const char* const* names, uint32_t time,
                                              ImageValue* out, int32_t name_count);

/* ------------------------------------------------------------------------ */
/* Configuration objects                                                    */
/* ------------------------------------------------------------------------ */

/* Common rules of this section:
 *  - Records passed by value are copied; the caller's copy never changes.
 *    With a record by value, an unstarted proxy answers VORN_E_NOT_STARTED
 *    before anything else.
 *  - Names select objects (a record's name, a point, type or instance name
 *    passed as text, and the Text1/Text2 keys of the point delete
 *    operations): one that does not fit its field with its NUL is refused
 *    with VORN_E_INVALID_ARGUMENT before anything is sent, as is a request
 *    above 65535 bytes. Other texts of a record travel up to their NUL or
 *    the end of their field.
 *  - Records filled from a reply are zeroed first; reply texts longer than
 *    their field are cut to leave a NUL. A reply shorter than its record
 *    gives VORN_E_BAD_REPLY; the fields inside the body are kept, the rest
 *    is zero, and list counts cover only whole records.
 *  - Lists set *count to 0 first and store whole reply packets while they
 *    fit capacity (SearchPointExtendBackUpData: records); VORN_E_CAPACITY
 *    says that some did not fit. Each list says whether it clears the whole
 *    array first or zeroes each element just before filling it (the others
 *    keep what the caller left there).
 *  - Results: VORN_OK, VORN_E_NOT_STARTED, VORN_E_TRANSPORT,
 *    VORN_E_NO_CONNECTION, VORN_E_CAPACITY (lists), VORN_E_KEY,
 *    VORN_E_INVALID_ARGUMENT, VORN_E_BAD_REPLY, or the server's status (a
 *    create of an existing object or a delete of a missing one, for example). */

/* Numeric point definitions ---------------------------------------------- */

/* Sends the definition (value, time and status are never sent) with no
 * identity entries: `identities` and `identity_values` are accepted and not
 * read; they may be NULL. */
VORN_API int32_t VORN_CALL CreatePoint(uint32_t key, PointInfo point,
                                       const IdentityInfo* identities,
                                       const uint16_t* identity_values);
VORN_API int32_t VORN_CALL UpdatePoint(uint32_t key, PointInfo point,
                                       const IdentityInfo* identities,
                                       const uint16_t* identity_values);
/* Sends name, text1 and text2 only; the other fields are ignored. */
VORN_API int32_t VORN_CALL DeletePoint(uint32_t key, PointInfo point);
/* Fills *out with the point's definition and current value. A reply without
 * the text4/number tail leaves both zero. */
VORN_API int32_t VORN_CALL GetPointInfo(uint32_t key, const char* name, PointInfo* out);
/* The server's identifier of the numeric point definition `name` into *id,
 * taken from the first 4 bytes of the reply; *id is left as it was when no
 * reply carries one. Returns VORN_OK, the server's status (the devserver:
 * -21 for a name without definition), VORN_E_BAD_REPLY (a reply shorter than
 * 4 bytes), VORN_E_INVALID_ARGUMENT (a name that does not fit 200 bytes with
 * its NUL) or the common codes above. */
VORN_API int32_t VORN_CALL GetPointID(uint32_t key, const char* name, uint32_t* id);
/* Clears all capacity entries first. The selection text is the server's
 * filter, passed through unchanged. */
VORN_API int32_t VORN_CALL GetPointIndexes(uint32_t key, const char* selection,
                                           PointIndexEntry* out, uint16_t capacity,
                                           uint32_t* count);
/* The 14-byte value record the server keeps for the point's statistics (its
 * meaning is the server's; the devserver answers the current value) into
 * *out, zeroed and filled from the reply; left as it was when no reply
 * carries one. Returns VORN_OK, the server's status (the devserver: -10 for a
 * name that is neither a value point nor a definition), VORN_E_BAD_REPLY (a
 * reply shorter than 14 bytes; the fields inside it are kept),
 * VORN_E_INVALID_ARGUMENT or the common codes above. */
VORN_API int32_t VORN_CALL GetPointStat(uint32_t key, const char* name, NumericValue* out);
/* Asks the server to trace the point; what a trace does is the server's (the
 * devserver only checks that it knows the point). No reply body is read.
 * Returns the server's status (the devserver: 0 for a known point, -10 for
 * another), VORN_E_INVALID_ARGUMENT or the common codes above. */
VORN_API int32_t VORN_CALL TracePoint(uint32_t key, const char* name);
/* Clears both arrays (capacity elements each) first; record i fills the name
 * of identities[i] (its description stays zero) and values[i]. */
VORN_API int32_t VORN_CALL GetPointIdentities(uint32_t key, const char* name,
                                              IdentityInfo* identities, uint16_t* values,
                                              uint16_t capacity, int32_t* count);

/* String and image point definitions ------------------------------------- */

/* Create and update send the definition: name, description, setting, unit,
 * text1 to text4 and number (the current value, time and status are never
 * sent; there is no identity list). Return the server's status (the
 * devserver: -20 for a create of an existing name, -21 for an update of a
 * missing one), VORN_E_INVALID_ARGUMENT (a name that does not fit its field
 * with its NUL) or the common codes above. */
VORN_API int32_t VORN_CALL CreateStringPoint(uint32_t key, StringPointInfo point);
VORN_API int32_t VORN_CALL UpdateStringPoint(uint32_t key, StringPointInfo point);
/* Sends name, text1 and text2 only. */
VORN_API int32_t VORN_CALL DeleteStringPoint(uint32_t key, StringPointInfo point);
/* The value fills up to all 200 bytes of out->value (no NUL at 200). */
VORN_API int32_t VORN_CALL GetStringPointInfo(uint32_t key, const char* name, StringPointInfo* out);
/* Does not clear the array: entries beyond *count keep their content. */
VORN_API int32_t VORN_CALL GetStringPointIndexes(uint32_t key, const char* selection,
                                                 PointIndexEntry* out, uint32_t capacity,
                                                 uint32_t* count);
/* As CreateStringPoint and UpdateStringPoint, with an image definition. */
VORN_API int32_t VORN_CALL CreateImagePoint(uint32_t key, ImagePointInfo point);
VORN_API int32_t VORN_CALL UpdateImagePoint(uint32_t key, ImagePointInfo point);
/* Sends name, text1 and text2 only. */
VORN_API int32_t VORN_CALL DeleteImagePoint(uint32_t key, ImagePointInfo point);
/* The value's bytes fill out->value from its start; the rest stays zero. */
VORN_API int32_t VORN_CALL GetImagePointInfo(uint32_t key, const char* name, ImagePointInfo* out);
/* Does not clear the array: entries beyond *count keep their content. */
VORN_API int32_t VORN_CALL GetImagePointIndexes(uint32_t key, const char* selection,
                                                PointIndexEntry* out, uint32_t capacity,
                                                uint32_t* count);

/* Services, types and history information -------------------------------- */

/* Numeric (Serv), string and image services: the same record and request
 * forms; delete sends the name only. */
VORN_API int32_t VORN_CALL CreateServ(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL UpdateServ(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL DeleteServ(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL CreateStringService(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL UpdateStringService(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL DeleteStringService(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL CreateImageService(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL UpdateImageService(uint32_t key, ServiceInfo service);
VORN_API int32_t VORN_CALL DeleteImageService(uint32_t key, ServiceInfo service);
/* Zeroes each slot just before filling it. */
VORN_API int32_t VORN_CALL LoadAllServices(uint32_t key, ServiceInfo* out, uint16_t capacity,
                                           int32_t* count);
/* Clears all capacity entries first. */
VORN_API int32_t VORN_CALL LoadAllTypes(uint32_t key, TypeInfo* out, uint32_t capacity,
                                        int32_t* count);
/* The service's two history numbers (their meaning is the server's); both
 * are left as they were on failure. */
VORN_API int32_t VORN_CALL LoadHistoryInfo(uint32_t key, ServiceInfo service, uint64_t* first,
                                           uint64_t* second);

/* Users, identities and permissions -------------------------------------- */

/* Sends the user's four texts and the identity's name (never its
 * description). */
VORN_API int32_t VORN_CALL CreateUser(uint32_t key, UserInfo user, IdentityInfo identity);
VORN_API int32_t VORN_CALL UpdateUser(uint32_t key, UserInfo user, IdentityInfo identity);
VORN_API int32_t VORN_CALL DeleteUser(uint32_t key, UserInfo user);
/* Record i fills users[i] and the name of identities[i] (zeroed just before). */
VORN_API int32_t VORN_CALL LoadAllUsers(uint32_t key, UserInfo* users, IdentityInfo* identities,
                                        uint16_t capacity, int32_t* count);
/* Sends the identity's name and description and the names of
 * permissions[0 .. permission_count-1] (permissions may be NULL when the
 * count is 0). */
VORN_API int32_t VORN_CALL CreateIdentity(uint32_t key, IdentityInfo identity,
                                          const PermissionInfo* permissions,
                                          uint16_t permission_count);
VORN_API int32_t VORN_CALL UpdateIdentity(uint32_t key, IdentityInfo identity,
                                          const PermissionInfo* permissions,
                                          uint16_t permission_count);
VORN_API int32_t VORN_CALL DeleteIdentity(uint32_t key, IdentityInfo identity);
/* The three lists zero each slot just before filling it. */
VORN_API int32_t VORN_CALL LoadAllIdentity(uint32_t key, IdentityInfo* out, uint16_t capacity,
                                           int32_t* count);
VORN_API int32_t VORN_CALL LoadAllPermission(uint32_t key, PermissionInfo* out, uint16_t capacity,
                                             int32_t* count);
VORN_API int32_t VORN_CALL LoadIdentityPermission(uint32_t key, IdentityInfo identity,
                                                  PermissionInfo* out, uint16_t capacity,
                                                  int32_t* count);
/* The identity of the user this key is logged in with. */
VORN_API int32_t VORN_CALL GetCurrentLoginIdentity(uint32_t key, IdentityInfo* out);

/* Instances and extend data ---------------------------------------------- */

/* The instance lists clear all capacity entries first. The four texts of
 * SearchInstance are the server's filters, passed through unchanged. */
VORN_API int32_t VORN_CALL GetPointInstances(uint32_t key, InstanceInfo* out, uint32_t capacity,
                                             int32_t* count);
VORN_API int32_t VORN_CALL GetPointInstancesUnderType(uint32_t key, const char* type_name,
                                                      InstanceInfo* out, uint32_t capacity,
                                                      int32_t* count);
VORN_API int32_t VORN_CALL SearchInstance(uint32_t key, const char* text1, const char* text2,
                                          const char* text3, const char* text4, InstanceInfo* out,
                                          uint32_t capacity, int32_t* count);
/* The points of an instance. GetInstancePoints clears all capacity entries
 * first; the string and image forms zero each element just before filling
 * it. The selectors are the server's, passed through unchanged. */
VORN_API int32_t VORN_CALL GetInstancePoints(uint32_t key, const char* instance, uint32_t selector1,
                                             uint32_t selector2, PointInfo* out, uint32_t capacity,
                                             int32_t* count);
VORN_API int32_t VORN_CALL GetInstanceStringPoints(uint32_t key, const char* instance,
                                                   uint32_t selector1, uint32_t selector2,
                                                   StringPointInfo* out, uint32_t capacity,
                                                   int32_t* count);
VORN_API int32_t VORN_CALL GetInstanceImagePoints(uint32_t key, const char* instance,
                                                  uint32_t selector1, uint32_t selector2,
                                                  ImagePointInfo* out, uint32_t capacity,
                                                  int32_t* count);
/* Instance descriptions are kept by the server under their name. Create or
 * update sends desc's four texts; a name that does not fit its field with its
 * NUL is refused with VORN_E_INVALID_ARGUMENT. Returns the server's status or
 * the common codes above. */
VORN_API int32_t VORN_CALL CreateOrUpdateInstanceDesc(uint32_t key, InstanceDesc desc);
/* Removes the description named `instance`. Returns the server's status (the
 * devserver: -21 for a name it does not have), VORN_E_INVALID_ARGUMENT or the
 * common codes above. */
VORN_API int32_t VORN_CALL RemoveInstanceDesc(uint32_t key, const char* instance);
/* The server's identifier of the description named `instance` into *id, from
 * the first 4 bytes of the reply; *id is left as it was when no reply carries
 * one. Results as GetPointID. */
VORN_API int32_t VORN_CALL GetInstanceDescID(uint32_t key, const char* instance, uint32_t* id);
/* Extend data: a fixed record of further attributes the server keeps per
 * point (every field's meaning is the server's). CreateOrUpdatePointExtendData
 * sends the point name and data: the six pairs, the ten texts (each up to its
 * NUL or the end of its field) and the three extras. SearchPointExtendData
 * fills *out, zeroed first, from the reply (left as it was when no reply
 * carries one; VORN_E_BAD_REPLY for a reply shorter than the record, the
 * fields inside it kept). DeletePointExtendData removes the point's data.
 * All three refuse a point name that does not fit 200 bytes with its NUL
 * with VORN_E_INVALID_ARGUMENT and return the server's status (the devserver:
 * -21 for a point without definition, or without data to read or delete) or
 * the common codes above. */
VORN_API int32_t VORN_CALL CreateOrUpdatePointExtendData(uint32_t key, const char* point,
                                                         PointExtendData data);
VORN_API int32_t VORN_CALL SearchPointExtendData(uint32_t key, const char* point,
                                                 PointExtendData* out);
VORN_API int32_t VORN_CALL DeletePointExtendData(uint32_t key, const char* point);
/* The backed-up copies of a point's extend data between start and end.
 * Returns VORN_E_TIME_RANGE (count 0, nothing sent) when start > end, both
 * read as signed 32-bit numbers. Zeroes each element just before filling
 * it; records are stored one by one while they fit capacity. */
VORN_API int32_t VORN_CALL SearchPointExtendBackUpData(uint32_t key, const char* point,
                                                       uint32_t start, uint32_t end,
                                                       PointExtendBackUpData* out,
                                                       uint32_t capacity, int32_t* count);

/* ------------------------------------------------------------------------ */
/* Global connection                                                        */
/* ------------------------------------------------------------------------ */

/* A process-wide connection for hosts that do not manage communication keys.
 *
 * Configuration. The files live in the directory named by the environment
 * variable VORN_CONFIG_DIR, else /etc/vorn (C:/ on Windows), and are read
 * afresh at every lookup:
 *   VORNConfig.cfg     "key = value" lines ("#" starts a comment; keys in any
 *                      letter case): IP and Port of the primary server, IP2
 *                      and Port2 of the optional redundant server;
 *   ShortIDMap.csv     "node.group.tag,short id" lines: full names of the
 *                      groups JSFW, MHSDJL and CALC whose server names take
 *                      the underscore form;
 *   PortPrefixMap.csv  "port,prefix" lines: the point-name prefix of each
 *                      port of the universal feed (at most 9 characters).
 *
 * Connection. Every function below (except MxAddRec, QueryData and SumData)
 * connects on first use, reading IP and Port; a failed connection is tried
 * again at the next call. Once connected the connection stays for the life of
 * the process and is rebuilt in the background when lost. Reads of current
 * values (ReadVal, ReadOrginalVal, VBAReadVal, GetValueList and the value
 * cache) repeat a failed read on the redundant server; writes and history
 * use the primary alone.
 *
 * Names. A full point name is "node.group.tag"; the node names nothing on
 * the server. Its server name is "group.tag", or "group_tag" for tags of at
 * most 8 characters that start with AI, DI, KI, PI, MHA, MHD, NSA, NSD, QSA,
 * QSD, SBA, SBD, XSA or XSD (any letter case), and in the special groups for
 * the names listed in ShortIDMap.csv. A tag of digits is a point index
 * reference (see FindPointIndex). Full names longer than 199 characters and
 * tags longer than 179 are refused with VORN_E_INVALID_ARGUMENT.
 *
 * Results. -1: no global connection could be made, or a handle or index
 * names nothing. Other negative values come from the keyed exports. */

/* Opens the primary connection to host:port (only the low 16 bits of port
 * are used) and then the redundant one from IP2 and Port2, unless the
 * primary exists already (then 0 at once, the arguments are ignored).
 * Prints "Global ConnectToServer %s - %d ret %d \n" when the primary fails,
 * "Connect redundancy %s : %s \n" before the redundant attempt and
 * "Connected successed.%d " after it succeeded.
 * Returns 0; the primary's failure code (nothing is kept, the next call
 * tries again); or the redundant failure code (the primary stays connected
 * and in use, and later calls return 0). */
VORN_API int32_t VORN_CALL GlobalConnect(const char* host, int32_t port);

/* Point-name table -------------------------------------------------------- */

/* Writes the point index of name (from 1), registering a new name first.
 * Names are case-sensitive; a keyed name "A.B.%08d" handed out for an index
 * gives that index back. Registration gives the point's short name "B.C"
 * (when A and B have 1 to 8 characters and C at most 179; else empty) a slot
 * in the value cache, which a background thread refreshes every 200 ms from
 * the first registration on.
 * Returns 0, or VORN_E_INVALID_ARGUMENT for a name longer than 199
 * characters (*index untouched). */
VORN_API int32_t VORN_CALL FindPointIndex(const char* name, uint32_t* index);

/* Copies the short name of a registered point index, with its NUL, into
 * name (at least VORN_NAME_SIZE bytes). Returns 0, or -1 when the index is
 * not registered (name untouched). */
VORN_API int32_t VORN_CALL FindPointNameByIndex(int32_t index, char* name);

/* Playback: from the next refresh cycle on, the value cache shows the
 * history values at `time` (InitPB), at a new time (UpdatePB), or the
 * current values again (StopPB). */
VORN_API void VORN_CALL InitPB(uint32_t time);
VORN_API void VORN_CALL UpdatePB(uint32_t time);
VORN_API void VORN_CALL StopPB(void);

/* Reads by name ----------------------------------------------------------- */

/* These readers report a failed read inside their outputs and return 0:
 * ReadVal and ReadOrginalVal store the failure code as the value,
 * ReadValByFullName stores -10013.0 for a point not in the value cache. The
 * value report gets status_word 0x1043 for a non-zero value (NaN included),
 * else 0x1003 (zero, or a failed read, which also sets time 0). */

/* The current value of a registered point index. Returns 0, or -1 for an
 * index that is not registered or without a connection (nothing written). */
VORN_API int32_t VORN_CALL ReadVal(uint32_t index, double* value, ValueReport* report);

/* The current value, time and status of a full point name. On a failed read
 * only *value is written (the failure code). Returns 0, -1, or the name's
 * refusal code. */
VORN_API int32_t VORN_CALL ReadOrginalVal(const char* name, double* value, uint32_t* time,
                                          uint16_t* status);

/* The cached value of a full point name (registered with FindPointIndex;
 * no request is sent). Returns 0, -1, or the name's refusal code. */
VORN_API int32_t VORN_CALL ReadValByFullName(const char* name, double* value, ValueReport* report);

/* The current value of a server name, unchanged. *value is written in every
 * case (0.0 when nothing was read). Returns the read's code. */
VORN_API int32_t VORN_CALL VBAReadVal(const char* name, double* value);

/* The current value, time and status of a server name, unchanged, from the
 * primary server; written in every case (zeros when nothing was read).
 * DelphiGetImageRTVal writes exactly VORN_IMAGE_SIZE bytes to data.
 * Return the read's code. */
VORN_API int32_t VORN_CALL DelphiGetRTVal(const char* name, double* value, uint32_t* time,
                                          uint16_t* status);
VORN_API int32_t VORN_CALL DelphiGetImageRTVal(const char* name, uint8_t* data, uint32_t* time,
                                               uint16_t* status);

/* The current value and definition texts of a full point name, from the
 * point definition on the primary server. Every output may be NULL and is
 * then skipped; the pointer-sized arguments ignored1 to ignored6 are
 * accepted and not used. value_text gets "%f" of the value in
 * VORN_VALUE_TEXT_SIZE bytes (cut to fit), description VORN_NAME_SIZE bytes,
 * unit VORN_UNIT_SIZE bytes. On failure nothing is written.
 * Returns GetPointInfo's code, -1, or the name's refusal code. */
VORN_API int32_t VORN_CALL GetRTFull(const char* name, double* value, char* value_text,
                                     intptr_t ignored1, uint32_t* time, intptr_t ignored2,
                                     intptr_t ignored3, uint16_t* status, intptr_t ignored4,
                                     intptr_t ignored5, char* description, intptr_t ignored6,
                                     char* unit);

/* The current values of count full names into values[0 .. count-1], in one
 * list read. A name that cannot be resolved is read as the empty name. On
 * failure values is left as it was. Returns the list read's code or -1. */
VORN_API int32_t VORN_CALL GetValueList(uint16_t count, const char* const* names, double* values);

/* History cursors --------------------------------------------------------- */

/* A cursor runs one history query on the primary server and hands its
 * records out one per call. Modes: 0 raw values from start to end (a
 * snapshot at start when start equals end), 2 snapshots every interval,
 * 1/3/4 the average/minimum/maximum of each interval. A cursor holds at most
 * (end - start) + 100 records in mode 0 and (end - start) / interval + 100
 * in the others; its memory grows with the records delivered. Cursor
 * handles count from 1 and are shared by numeric and image cursors.
 * Opening returns 0 and writes *handle (also for an empty result), -3 for a
 * mode the function does not serve, VORN_E_INVALID_ARGUMENT for interval 0
 * in modes 1 to 4 or a range that allows no record, -1 without a
 * connection, or the query's code (no cursor is made). */
VORN_API int32_t VORN_CALL GetHist(const char* name, uint32_t start, uint32_t end, int32_t interval,
                                   uint32_t mode, uint32_t* handle);
/* As GetHist, with a server name (unchanged); the first argument is
 * ignored. */
VORN_API int32_t VORN_CALL GetHistVal(intptr_t ignored, const char* name, uint32_t start,
                                      uint32_t end, int32_t interval, uint32_t mode,
                                      uint32_t* handle);
/* As GetHistVal, but mode 2 reports only values stamped exactly on the
 * sample times. */
VORN_API int32_t VORN_CALL DelphiGetHist(const char* name, uint32_t start, uint32_t end,
                                         int32_t interval, uint32_t mode, uint32_t* handle);
/* An image cursor of a server name: mode 0 (raw) or 2 (values stamped on
 * the sample times); other modes give -3. */
VORN_API int32_t VORN_CALL DelphiGetImageHist(const char* name, uint32_t start, uint32_t end,
                                              int32_t interval, uint32_t mode, uint32_t* handle);

/* The next record of a numeric cursor. Returns 0, or -1 for a handle that
 * names no cursor. The call that delivers the last record (or finds none)
 * ends the cursor; an empty cursor's first call returns 10. */
VORN_API int32_t VORN_CALL GetNextHistUTC(uint32_t handle, double* value, uint32_t* time);
/* The next record of a numeric or image cursor, with its status. Returns 0,
 * or 10 when no record is left (the cursor then ends), or -1 for a handle
 * that names no cursor. The image form writes VORN_IMAGE_SIZE bytes. */
VORN_API int32_t VORN_CALL DelphiGetNextHistUTC(uint32_t handle, double* value, uint32_t* time,
                                                uint16_t* status);
VORN_API int32_t VORN_CALL DelphiGetNextImageHistUTC(uint32_t handle, uint8_t* data, uint32_t* time,
                                                     uint16_t* status);

/* The history values of count full names at *time into values and
 * statuses (one history matrix read). A name that cannot be resolved is
 * read as the empty name. A count of 0 returns 0 at once. Returns the
 * read's code or -1. */
VORN_API int32_t VORN_CALL GetHistValueAllList(uint32_t count, const char* const* names,
                                               uint32_t* time, double* values, uint16_t* statuses);

/* Changes or inserts count history values of a full point name: value i is
 * atof of values[i], stamped times[i] with statuses[i]. The first argument
 * is ignored. Returns UpdatePointData's code, -1, or the name's refusal
 * code. */
VORN_API int32_t VORN_CALL HistUpdateInsertValues(intptr_t ignored, const char* name,
                                                  uint16_t count, const uint32_t* times,
                                                  const uint16_t* statuses,
                                                  const char* const* values);

/* Writes one value (DelphiAddRec) or one VORN_IMAGE_SIZE-byte image
 * (DelphiAddImageRec) of a server name, unchanged, as a streamed write. The
 * third argument is ignored. Returns the write's code, -1, or
 * VORN_E_INVALID_ARGUMENT for a name longer than 199 characters. */
VORN_API int32_t VORN_CALL DelphiAddRec(const char* name, uint32_t time, intptr_t ignored,
                                        uint16_t status, double value);
VORN_API int32_t VORN_CALL DelphiAddImageRec(const char* name, uint32_t time, intptr_t ignored,
                                             uint16_t status, const uint8_t* data);

/* Queries by time text ---------------------------------------------------- */

/* Time texts are local time: "M/D/Y", "M-D-Y", optionally followed by a
 * blank and "H", "H:M" or "H:M:S"; or a time alone (today): "H:M" or
 * "H:M:S", and after seconds " AM" or " PM". Years have 1, 2 (00-69 are
 * 2000-2069) or 4 digits (1970 or later). A text that cannot be read counts
 * as time 0. Neither function connects: before the global connection exists
 * QueryData returns -1.0 and SumData 0.0. */

/* One value of a server name, unchanged. mode (letter case counts): "snap"
 * the value at end, "raw" a value stamped exactly at end, "max", "min",
 * "avg" over start to end. Returns the value, or -1.0 when there is none or
 * the query fails. */
VORN_API double VORN_CALL QueryData(const char* name, const char* start, const char* end,
                                    const char* mode);

/* The sum of the raw values of a server name from start to end (at most
 * 1000 values). Returns the sum (0.0 for none), or the query's failure code
 * as a number (VORN_E_CAPACITY for more than 1000 values). */
VORN_API double VORN_CALL SumData(const char* name, const char* start, const char* end);

/* Universal record feed --------------------------------------------------- */

/* A feed collects numeric values and sends them to the primary server in
 * batches of up to 2000 records (one SendMultiPoint). Its port selects a
 * point-name prefix from PortPrefixMap.csv; each record is named
 * "prefix_name". A failed batch write is not reported. */

/* Makes a feed and writes its handle (from 1). Returns 0, or -1 without a
 * connection. */
VORN_API int32_t VORN_CALL MxUniversalInitialize(uint32_t* handle);
/* Sets the feed's prefix from port. Returns 0; -2 when the port has no
 * prefix (the feed is then closed); -1 for a handle that names no feed. The
 * second argument is ignored. */
VORN_API int32_t VORN_CALL MxUniversalDataConnect(uint32_t handle, intptr_t ignored, uint16_t port);
/* Closes the feed; records not yet sent are discarded. Calls in progress on
 * the feed in other threads finish first. */
VORN_API void VORN_CALL MxUniversalCloseSocket(uint32_t handle);
/* Adds one record; the 2001st record first sends the 2000 held. Returns 0,
 * -1 for a handle that names no feed, or VORN_E_INVALID_ARGUMENT when
 * "prefix_name" does not fit 200 bytes with its NUL. The fourth argument is
 * ignored. */
VORN_API int32_t VORN_CALL MxAddRec(uint32_t handle, const char* name, uint32_t time,
                                    intptr_t ignored, uint16_t status, double value);
/* Sends the records held (nothing when none). Returns 0, or -1 for a handle
 * that names no feed. */
VORN_API int32_t VORN_CALL MxFlushUniversalRecord(uint32_t handle);
/* 1 when the handle names a feed, else 0. */
VORN_API int32_t VORN_CALL ISMxUniversalConnected(uint32_t handle);

/* ------------------------------------------------------------------------ */
/* Library extensions: result texts, version, messages                      */
/* ------------------------------------------------------------------------ */

/* A short English text for a result code: the library's VORN_E_* codes, the
 * Basic Data decoder and Snappy codes, and the statuses the devserver puts in
 * its replies. A code the library does not know gives a text saying so. The
 * text is static: never free or change it. Some values have two meanings
 * (-1 is a refused login from the devserver and the decoder's "no data";
 * 1 and 2 are Snappy statuses and may also be statuses of another server);
 * their text names both. */
VORN_API const char* VORN_CALL VornResultText(int32_t code);

/* The library's version as "MAJOR.MINOR.PATCH" (static text). Compare it
 * with VORN_PROXY_API_VERSION_* to detect a header and library mismatch. */
VORN_API const char* VORN_CALL VornVersion(void);

/* Receives one message of the library: context as given to
 * VornSetLogHandler, message a NUL-terminated text without line end, valid
 * only during the call. */
typedef void(VORN_CALL* VornLogHandler)(void* context, const char* message);

/* Routes the library's few messages (a proxy disposed of, a failed send, the
 * global connection's connect messages, a cache file set aside or left
 * alone). By default they are printed to
 * standard output. With a handler set, each goes to handler(context, text)
 * instead, on the thread that produced it, possibly on several threads at
 * once. VornSetLogHandler(NULL, NULL) silences them. Once this call returns
 * the previous handler is no longer called, so its context may be freed. A
 * handler runs while library locks are held: it must return soon and call
 * no export of this library.
 * A handler, and standard error, also receive the library's own details
 * (why a connect failed, an answer that timed out); standard output never
 * does. The environment variable VORN_LOG, read when the library is loaded,
 * gives the start: "stdout" (the default), "stderr" or "off". */
VORN_API void VORN_CALL VornSetLogHandler(VornLogHandler handler, void* context);

/* Why the calling thread's last call of this library failed, in the
 * library's words, beyond what its result code says: a connect refused and
 * why, an answer that timed out, the names of a list whose request the
 * server refused, a cache directory not used and how to mend it. "" when the
 * call gave no such account (or did not fail). Each call of an export that
 * can fail clears it when it begins, on its own thread only, so the text
 * belongs to the thread's last call, whether or not messages are routed or
 * silenced (the texts of version and result codes leave it alone). The
 * text stays valid until the thread's next call of the library: copy it
 * before calling again. */
VORN_API const char* VORN_CALL VornLastErrorText(void);

/* ------------------------------------------------------------------------ */
/* Library extensions: the delivery path                                    */
/* ------------------------------------------------------------------------ */

/* Sets how long streamed writes kept in a cache file (caching on, the server
 * away) may stay in the operating system's page cache before they are
 * flushed to the device: interval_ms 0 flushes at every write, -1 never
 * (a killed process still loses nothing; a lost machine may lose what the
 * page cache held), any other value at least every interval_ms
 * milliseconds while values arrive, and at every close of a file. The
 * default is 1000, or the environment variable VORN_CACHE_SYNC (a whole
 * number from -1 up) read when the key is made.
 * Returns VORN_OK, VORN_E_INVALID_ARGUMENT for a value below -1, or
 * VORN_E_KEY. Works in any state of the key. */
VORN_API int32_t VORN_CALL VornSetCacheSync(uint32_t key, int32_t interval_ms);

/* Writes the key's delivery report into json[0 .. size-1] as one line of
 * JSON with a NUL: connected or not and since when, bytes waiting in memory
 * and sent but unconfirmed, cache files and bytes on disk and the oldest
 * file's time, replayed files and bytes, reconnections, confirmations asked
 * and answered, values refused with VORN_E_NOT_KEPT (docs/api.md lists the
 * keys). Works in any state of the key.
 * Returns VORN_OK, VORN_E_KEY, or VORN_E_INVALID_ARGUMENT when the report
 * does not fit: json then holds the size needed (NUL included) as decimal
 * text, as far as it fits. json may be NULL when size is 0. */
VORN_API int32_t VORN_CALL VornGetStatistics(uint32_t key, char* json, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Library extensions: bounded waits                                        */
/* ------------------------------------------------------------------------ */

/* Bounds the key's waits, in milliseconds; 0 keeps the default. connect_ms
 * bounds ConnectToServer and every reconnect (default 10 s). answer_ms bounds
 * how long a request may wait to be sent and an answer may stay silent
 * (default five readiness waits of 60 s): a call whose answer does not come
 * in time fails with VORN_E_TRANSPORT, the connection is rebuilt in the
 * background, and the library's messages say that it timed out. Takes effect
 * from the next connect or call. Results: VORN_OK; VORN_E_INVALID_ARGUMENT
 * for a negative bound; VORN_E_KEY. */
VORN_API int32_t VORN_CALL VornSetTimeouts(uint32_t key, int32_t connect_ms, int32_t answer_ms);

/* ------------------------------------------------------------------------ */
/* Library extensions: streamed history                                     */
/* ------------------------------------------------------------------------ */

/* Receives the records of one reply packet of VornGetHistRawEach, in time
 * order: context as given to the call, records valid only during the call.
 * A non-zero return stops the delivery: no later record is handed over. */
typedef int32_t(VORN_CALL* VornRecordsFn)(void* context, const NumericValue* records,
                                          uint32_t count);

/* Every stored value of the numeric point with start <= time <= end, as
 * GetHistRaw, but with one request and no array: the records go to
 * fn(context, records, count) packet by packet as they are decoded, so the
 * memory used stays that of one packet whatever the range holds. fn runs on
 * the calling thread while the key is held: it must not call an export with
 * the same key. When fn returns non-zero the rest of the answer is still
 * read (and discarded), so the connection stays usable, and the call
 * returns VORN_OK unless the connection failed meanwhile.
 * Results: those of GetHistRaw; VORN_E_INVALID_ARGUMENT also for a NULL fn;
 * VORN_E_CAPACITY only when the server reported -1004 (the records it sent
 * were delivered). After a failure the records delivered before it stay
 * delivered. */
VORN_API int32_t VORN_CALL VornGetHistRawEach(uint32_t key, const char* name, int32_t start,
                                              int32_t end, VornRecordsFn fn, void* context);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VORN_PROXY_API_H */
