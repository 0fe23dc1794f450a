"""Declarations of the C interface, generated from include/VornProxyApi.h by
python/generate_declarations.py. Do not edit: run the generator again.
"""
import ctypes

CONSTANTS = {
    "VORN_PROXY_API_VERSION_MAJOR": 1,
    "VORN_PROXY_API_VERSION_MINOR": 0,
    "VORN_PROXY_API_VERSION_PATCH": 0,
    "VORN_OK": 0,
    "VORN_E_NOT_STARTED": -1001,
    "VORN_E_TRANSPORT": -1002,
    "VORN_E_NO_CONNECTION": -1003,
    "VORN_E_CAPACITY": -1004,
    "VORN_E_KEY": -1005,
    "VORN_E_TIME_RANGE": -1006,
    "VORN_E_INVALID_ARGUMENT": -1007,
    "VORN_E_BAD_REPLY": -1008,
    "VORN_E_INTERNAL": -1009,
    "VORN_E_NOT_KEPT": -1010,
    "VORN_E_BD_NO_INPUT": -1,
    "VORN_E_BD_TREE_OVERFLOW": -101,
    "VORN_E_BD_SHORT_PLAIN": -202,
    "VORN_E_BD_TOO_LARGE": -203,
    "VORN_E_BD_TOO_MANY_RECORDS": -204,
    "VORN_E_BD_COUNT_MISMATCH": -301,
    "VORN_E_BD_BAD_VERSION": -302,
    "VORN_E_BD_MANTISSA_TOO_LONG": -303,
    "VORN_E_BD_TIME_SYMBOL_TOO_HIGH": -304,
    "VORN_E_SNAPPY_INVALID_INPUT": 1,
    "VORN_E_SNAPPY_BUFFER_TOO_SMALL": 2,
    "VORN_NAME_SIZE": 200,
    "VORN_UNIT_SIZE": 50,
    "VORN_SHORT_TEXT_SIZE": 50,
    "VORN_STRING_VALUE_SIZE": 200,
    "VORN_IMAGE_SIZE": 10000,
    "VORN_INDEX_DATA_SIZE": 64,
    "VORN_VALUE_TEXT_SIZE": 64,
}


class NumericValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("time", ctypes.c_uint32),
        ("value", ctypes.c_double),
        ("status", ctypes.c_uint16),
    ]


class MultiPointValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("value", NumericValue),
    ]


class StringValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("time", ctypes.c_uint32),
        ("value", ctypes.c_char * 200),
        ("status", ctypes.c_uint16),
    ]


class MultiStringPointValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("value", StringValue),
    ]


class ImageValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("time", ctypes.c_uint32),
        ("data", ctypes.c_uint8 * 10000),
        ("status", ctypes.c_uint16),
    ]


class MultiImagePointValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("value", ImageValue),
    ]


class StatisticsValue(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("maximum", NumericValue),
        ("minimum", NumericValue),
        ("average", NumericValue),
    ]


class PerformanceInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("value", ctypes.c_uint32),
    ]


class PointInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
        ("setting1", ctypes.c_uint16),
        ("setting2", ctypes.c_uint64),
        ("setting3", ctypes.c_uint32),
        ("setting4", ctypes.c_uint16),
        ("unit", ctypes.c_char * 50),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
        ("text4", ctypes.c_char * 200),
        ("number", ctypes.c_uint32),
        ("value", ctypes.c_double),
        ("time", ctypes.c_uint32),
        ("status", ctypes.c_uint16),
    ]


class PointIndexEntry(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("data", ctypes.c_char * 64),
        ("index", ctypes.c_uint32),
    ]


class StringPointInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
        ("setting", ctypes.c_uint32),
        ("unit", ctypes.c_char * 50),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
        ("text4", ctypes.c_char * 200),
        ("number", ctypes.c_uint32),
        ("value", ctypes.c_char * 200),
        ("time", ctypes.c_uint32),
        ("status", ctypes.c_uint16),
    ]


class ImagePointInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
        ("setting", ctypes.c_uint32),
        ("unit", ctypes.c_char * 50),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
        ("text4", ctypes.c_char * 200),
        ("number", ctypes.c_uint32),
        ("value", ctypes.c_uint8 * 10000),
        ("time", ctypes.c_uint32),
        ("status", ctypes.c_uint16),
    ]


class ServiceInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
        ("short_text", ctypes.c_char * 50),
        ("setting1", ctypes.c_uint16),
        ("setting2", ctypes.c_uint32),
    ]


class TypeInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("number", ctypes.c_uint32),
    ]


class UserInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
    ]


class IdentityInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
    ]


class PermissionInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("description", ctypes.c_char * 200),
    ]


class InstanceInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("number1", ctypes.c_uint32),
        ("number2", ctypes.c_uint32),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
    ]


class InstanceDesc(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("name", ctypes.c_char * 200),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
    ]


class PointExtendPair(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("number", ctypes.c_uint32),
        ("amount", ctypes.c_uint64),
    ]


class PointExtendData(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("pair1", PointExtendPair),
        ("pair2", PointExtendPair),
        ("pair3", PointExtendPair),
        ("pair4", PointExtendPair),
        ("pair5", PointExtendPair),
        ("pair6", PointExtendPair),
        ("text1", ctypes.c_char * 200),
        ("text2", ctypes.c_char * 200),
        ("text3", ctypes.c_char * 200),
        ("text4", ctypes.c_char * 200),
        ("text5", ctypes.c_char * 200),
        ("text6", ctypes.c_char * 200),
        ("text7", ctypes.c_char * 200),
        ("text8", ctypes.c_char * 200),
        ("text9", ctypes.c_char * 200),
        ("text10", ctypes.c_char * 200),
        ("extra1", ctypes.c_uint32),
        ("extra2", ctypes.c_uint32),
        ("extra3", ctypes.c_uint32),
    ]


class PointExtendBackUpData(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("back_up_number", ctypes.c_uint32),
        ("data", PointExtendData),
    ]


class HistoryPointInfoEx(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("point", PointInfo),
        ("extend", PointExtendData),
    ]


class ValueReport(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("reserved0", ctypes.c_uint8 * 2),
        ("status_word", ctypes.c_uint16),
        ("time", ctypes.c_uint32),
        ("reserved1", ctypes.c_uint8 * 32),
        ("value_text", ctypes.c_char * 64),
    ]


# Record sizes the header checks at compile time.
SIZES = {
    "NumericValue": 14,
    "MultiPointValue": 214,
    "StringValue": 206,
    "MultiStringPointValue": 406,
    "ImageValue": 10006,
    "MultiImagePointValue": 10206,
    "StatisticsValue": 42,
    "PerformanceInfo": 204,
    "PointInfo": 1284,
    "PointIndexEntry": 68,
    "StringPointInfo": 1464,
    "ImagePointInfo": 11264,
    "ServiceInfo": 456,
    "TypeInfo": 204,
    "UserInfo": 800,
    "IdentityInfo": 400,
    "PermissionInfo": 400,
    "InstanceInfo": 808,
    "InstanceDesc": 800,
    "PointExtendPair": 12,
    "PointExtendData": 2084,
    "PointExtendBackUpData": 2088,
    "HistoryPointInfoEx": 3368,
    "ValueReport": 104,
}

# Callback types.
VornLogHandler = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
VornRecordsFn = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.POINTER(NumericValue), ctypes.c_uint32)

# Every export: name -> (result type, argument types).
FUNCTIONS = {
    "InitCommunicationKey": (ctypes.c_int32, [ctypes.POINTER(ctypes.c_uint32), ctypes.c_uint8, ctypes.c_char_p, ctypes.c_uint32]),
    "ConnectToServer": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint16]),
    "IsConnected": (ctypes.c_int32, [ctypes.c_uint32]),
    "DisposeKey": (ctypes.c_int32, [ctypes.c_uint32]),
    "Login": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p]),
    "PerformanceCheck": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(PerformanceInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "SendData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint8), ctypes.c_uint32]),
    "SendSinglePoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(NumericValue), ctypes.c_uint16]),
    "SendMultiPoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiPointValue), ctypes.c_uint16]),
    "SendMultiPointBigData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiPointValue), ctypes.c_uint32]),
    "InitMultiPoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiPointValue), ctypes.c_uint16]),
    "InitMultiPointBigData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiPointValue), ctypes.c_uint32]),
    "UpdatePointData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(NumericValue), ctypes.c_uint16]),
    "UpdateBigPointData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(NumericValue), ctypes.c_uint32]),
    "DeletePointData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32]),
    "SendMultiStringPoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiStringPointValue), ctypes.c_uint16]),
    "SendSingleStringPoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(StringValue), ctypes.c_uint16]),
    "UpdateStringPointData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(StringValue), ctypes.c_uint16]),
    "SendMultiImagePoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(MultiImagePointValue), ctypes.c_uint16]),
    "SendSingleImagePoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ImageValue), ctypes.c_uint16]),
    "UpdateImagePointData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ImageValue), ctypes.c_uint16]),
    "GetRTValue": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(NumericValue)]),
    "GetStringRTValue": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(StringValue)]),
    "GetImageRTValue": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ImageValue)]),
    "GetRTValueList": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(NumericValue), ctypes.c_uint32]),
    "GetStringRTValueList": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(StringValue), ctypes.c_uint32]),
    "GetImageRTValueList": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ImageValue), ctypes.c_uint32]),
    "GetHistoryPoints": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(PointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetHistoryPointsEX": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(HistoryPointInfoEx), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetStringHistoryPoints": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(StringPointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetImageHistoryPoints": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ImagePointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetPointsUnderHistory": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(PointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetPointsUnderStringHistory": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(StringPointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetPointsUnderImageHistory": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(ImagePointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetHistRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(NumericValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistSnap": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(NumericValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistSnapRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(NumericValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistStat": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(StatisticsValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistStatNoFillTime": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(StatisticsValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistMatrix": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int32, ctypes.POINTER(NumericValue), ctypes.c_int32]),
    "GetStringHistRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(StringValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetStringHistSnap": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(StringValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetStringHistSnapRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(StringValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetImageHistRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ImageValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetImageHistSnap": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ImageValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetImageHistSnapRaw": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.POINTER(ImageValue), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetStringHistMatrix": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.c_uint32, ctypes.POINTER(StringValue), ctypes.c_int32]),
    "GetImageHistMatrix": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.c_uint32, ctypes.POINTER(ImageValue), ctypes.c_int32]),
    "CreatePoint": (ctypes.c_int32, [ctypes.c_uint32, PointInfo, ctypes.POINTER(IdentityInfo), ctypes.POINTER(ctypes.c_uint16)]),
    "UpdatePoint": (ctypes.c_int32, [ctypes.c_uint32, PointInfo, ctypes.POINTER(IdentityInfo), ctypes.POINTER(ctypes.c_uint16)]),
    "DeletePoint": (ctypes.c_int32, [ctypes.c_uint32, PointInfo]),
    "GetPointInfo": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(PointInfo)]),
    "GetPointID": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32)]),
    "GetPointIndexes": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(PointIndexEntry), ctypes.c_uint16, ctypes.POINTER(ctypes.c_uint32)]),
    "GetPointStat": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(NumericValue)]),
    "TracePoint": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p]),
    "GetPointIdentities": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(IdentityInfo), ctypes.POINTER(ctypes.c_uint16), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "CreateStringPoint": (ctypes.c_int32, [ctypes.c_uint32, StringPointInfo]),
    "UpdateStringPoint": (ctypes.c_int32, [ctypes.c_uint32, StringPointInfo]),
    "DeleteStringPoint": (ctypes.c_int32, [ctypes.c_uint32, StringPointInfo]),
    "GetStringPointInfo": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(StringPointInfo)]),
    "GetStringPointIndexes": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(PointIndexEntry), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "CreateImagePoint": (ctypes.c_int32, [ctypes.c_uint32, ImagePointInfo]),
    "UpdateImagePoint": (ctypes.c_int32, [ctypes.c_uint32, ImagePointInfo]),
    "DeleteImagePoint": (ctypes.c_int32, [ctypes.c_uint32, ImagePointInfo]),
    "GetImagePointInfo": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ImagePointInfo)]),
    "GetImagePointIndexes": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(PointIndexEntry), ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "CreateServ": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "UpdateServ": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "DeleteServ": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "CreateStringService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "UpdateStringService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "DeleteStringService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "CreateImageService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "UpdateImageService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "DeleteImageService": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo]),
    "LoadAllServices": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ServiceInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "LoadAllTypes": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(TypeInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "LoadHistoryInfo": (ctypes.c_int32, [ctypes.c_uint32, ServiceInfo, ctypes.POINTER(ctypes.c_uint64), ctypes.POINTER(ctypes.c_uint64)]),
    "CreateUser": (ctypes.c_int32, [ctypes.c_uint32, UserInfo, IdentityInfo]),
    "UpdateUser": (ctypes.c_int32, [ctypes.c_uint32, UserInfo, IdentityInfo]),
    "DeleteUser": (ctypes.c_int32, [ctypes.c_uint32, UserInfo]),
    "LoadAllUsers": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(UserInfo), ctypes.POINTER(IdentityInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "CreateIdentity": (ctypes.c_int32, [ctypes.c_uint32, IdentityInfo, ctypes.POINTER(PermissionInfo), ctypes.c_uint16]),
    "UpdateIdentity": (ctypes.c_int32, [ctypes.c_uint32, IdentityInfo, ctypes.POINTER(PermissionInfo), ctypes.c_uint16]),
    "DeleteIdentity": (ctypes.c_int32, [ctypes.c_uint32, IdentityInfo]),
    "LoadAllIdentity": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(IdentityInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "LoadAllPermission": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(PermissionInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "LoadIdentityPermission": (ctypes.c_int32, [ctypes.c_uint32, IdentityInfo, ctypes.POINTER(PermissionInfo), ctypes.c_uint16, ctypes.POINTER(ctypes.c_int32)]),
    "GetCurrentLoginIdentity": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(IdentityInfo)]),
    "GetPointInstances": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(InstanceInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetPointInstancesUnderType": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(InstanceInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "SearchInstance": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(InstanceInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetInstancePoints": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(PointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetInstanceStringPoints": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(StringPointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GetInstanceImagePoints": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(ImagePointInfo), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "CreateOrUpdateInstanceDesc": (ctypes.c_int32, [ctypes.c_uint32, InstanceDesc]),
    "RemoveInstanceDesc": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p]),
    "GetInstanceDescID": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32)]),
    "CreateOrUpdatePointExtendData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, PointExtendData]),
    "SearchPointExtendData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.POINTER(PointExtendData)]),
    "DeletePointExtendData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p]),
    "SearchPointExtendBackUpData": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(PointExtendBackUpData), ctypes.c_uint32, ctypes.POINTER(ctypes.c_int32)]),
    "GlobalConnect": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_int32]),
    "FindPointIndex": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32)]),
    "FindPointNameByIndex": (ctypes.c_int32, [ctypes.c_int32, ctypes.POINTER(ctypes.c_char)]),
    "InitPB": (None, [ctypes.c_uint32]),
    "UpdatePB": (None, [ctypes.c_uint32]),
    "StopPB": (None, []),
    "ReadVal": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ValueReport)]),
    "ReadOrginalVal": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16)]),
    "ReadValByFullName": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ValueReport)]),
    "VBAReadVal": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double)]),
    "DelphiGetRTVal": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16)]),
    "DelphiGetImageRTVal": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint8), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16)]),
    "GetRTFull": (ctypes.c_int32, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_char), ctypes.c_ssize_t, ctypes.POINTER(ctypes.c_uint32), ctypes.c_ssize_t, ctypes.c_ssize_t, ctypes.POINTER(ctypes.c_uint16), ctypes.c_ssize_t, ctypes.c_ssize_t, ctypes.POINTER(ctypes.c_char), ctypes.c_ssize_t, ctypes.POINTER(ctypes.c_char)]),
    "GetValueList": (ctypes.c_int32, [ctypes.c_uint16, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_double)]),
    "GetHist": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetHistVal": (ctypes.c_int32, [ctypes.c_ssize_t, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "DelphiGetHist": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "DelphiGetImageHist": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_int32, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]),
    "GetNextHistUTC": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_uint32)]),
    "DelphiGetNextHistUTC": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16)]),
    "DelphiGetNextImageHistUTC": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint8), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16)]),
    "GetHistValueAllList": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_uint16)]),
    "HistUpdateInsertValues": (ctypes.c_int32, [ctypes.c_ssize_t, ctypes.c_char_p, ctypes.c_uint16, ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_uint16), ctypes.POINTER(ctypes.c_char_p)]),
    "DelphiAddRec": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_ssize_t, ctypes.c_uint16, ctypes.c_double]),
    "DelphiAddImageRec": (ctypes.c_int32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_ssize_t, ctypes.c_uint16, ctypes.POINTER(ctypes.c_uint8)]),
    "QueryData": (ctypes.c_double, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]),
    "SumData": (ctypes.c_double, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]),
    "MxUniversalInitialize": (ctypes.c_int32, [ctypes.POINTER(ctypes.c_uint32)]),
    "MxUniversalDataConnect": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_ssize_t, ctypes.c_uint16]),
    "MxUniversalCloseSocket": (None, [ctypes.c_uint32]),
    "MxAddRec": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_ssize_t, ctypes.c_uint16, ctypes.c_double]),
    "MxFlushUniversalRecord": (ctypes.c_int32, [ctypes.c_uint32]),
    "ISMxUniversalConnected": (ctypes.c_int32, [ctypes.c_uint32]),
    "VornResultText": (ctypes.c_char_p, [ctypes.c_int32]),
    "VornVersion": (ctypes.c_char_p, []),
    "VornSetLogHandler": (None, [VornLogHandler, ctypes.c_void_p]),
    "VornLastErrorText": (ctypes.c_char_p, []),
    "VornSetCacheSync": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_int32]),
    "VornGetStatistics": (ctypes.c_int32, [ctypes.c_uint32, ctypes.POINTER(ctypes.c_char), ctypes.c_uint32]),
    "VornSetTimeouts": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_int32, ctypes.c_int32]),
    "VornGetHistRawEach": (ctypes.c_int32, [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32, VornRecordsFn, ctypes.c_void_p]),
}
