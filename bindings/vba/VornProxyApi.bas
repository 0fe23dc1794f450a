Attribute VB_Name = "VornProxyApi"
' VBA declarations of VornProxyApi (64-bit Office), written by
' bindings/generate.py from include/VornProxyApi.h: do not edit by hand.
'
' VBA aligns the members of a Type, but the library's records are packed, so
' records travel as Byte arrays of the record's size (the *_SIZE constants).
' Each record has a Type of the same name and Pack/Unpack helpers that copy it
' to and from such an array at a byte offset (record i of an array starts at
' i * size). Pass the array's first byte: ByRef buf(0).
' Unsigned C values keep their bits: a UInt32 above 2^31 - 1 reads as a
' negative Long, a UInt16 above 32767 as a negative Integer.
' Texts: a String passed ByVal reaches the library as an 8-bit copy, and what
' the library writes into it comes back; size output Strings first, for example
' name = String$(VORN_NAME_SIZE, vbNullChar). A text the library returns
' (VornResultText, VornVersion) comes as its address: VornText(address).
' A log handler is a Public Sub (ByVal context As LongPtr, ByVal message As
' LongPtr) in a standard module, given with AddressOf.
' Lists of names (GetRTValueList, GetHistMatrix, ...) take the address of an
' array of text addresses: VornNameList(names, list) makes it from a String
' array and keeps the 8-bit copies in `list` for as long as `list` lives.
' Times are seconds since 1970-01-01 UTC: VornUtcNow, VornUtcFromLocal(Date)
' and VornLocalFromUtc(seconds) convert with Windows' own time zone rules.
Option Explicit

Public Const VORN_PROXY_API_VERSION_MAJOR As Long = 1
Public Const VORN_PROXY_API_VERSION_MINOR As Long = 0
Public Const VORN_PROXY_API_VERSION_PATCH As Long = 0
Public Const VORN_OK As Long = 0
Public Const VORN_E_NOT_STARTED As Long = -1001
Public Const VORN_E_TRANSPORT As Long = -1002
Public Const VORN_E_NO_CONNECTION As Long = -1003
Public Const VORN_E_CAPACITY As Long = -1004
Public Const VORN_E_KEY As Long = -1005
Public Const VORN_E_TIME_RANGE As Long = -1006
Public Const VORN_E_INVALID_ARGUMENT As Long = -1007
Public Const VORN_E_BAD_REPLY As Long = -1008
Public Const VORN_E_INTERNAL As Long = -1009
Public Const VORN_E_NOT_KEPT As Long = -1010
Public Const VORN_E_BD_NO_INPUT As Long = -1
Public Const VORN_E_BD_TREE_OVERFLOW As Long = -101
Public Const VORN_E_BD_SHORT_PLAIN As Long = -202
Public Const VORN_E_BD_TOO_LARGE As Long = -203
Public Const VORN_E_BD_TOO_MANY_RECORDS As Long = -204
Public Const VORN_E_BD_COUNT_MISMATCH As Long = -301
Public Const VORN_E_BD_BAD_VERSION As Long = -302
Public Const VORN_E_BD_MANTISSA_TOO_LONG As Long = -303
Public Const VORN_E_BD_TIME_SYMBOL_TOO_HIGH As Long = -304
Public Const VORN_E_SNAPPY_INVALID_INPUT As Long = 1
Public Const VORN_E_SNAPPY_BUFFER_TOO_SMALL As Long = 2
Public Const VORN_NAME_SIZE As Long = 200
Public Const VORN_UNIT_SIZE As Long = 50
Public Const VORN_SHORT_TEXT_SIZE As Long = 50
Public Const VORN_STRING_VALUE_SIZE As Long = 200
Public Const VORN_IMAGE_SIZE As Long = 10000
Public Const VORN_INDEX_DATA_SIZE As Long = 64
Public Const VORN_VALUE_TEXT_SIZE As Long = 64

Public Const NUMERICVALUE_SIZE As Long = 14
Public Const MULTIPOINTVALUE_SIZE As Long = 214
Public Const STRINGVALUE_SIZE As Long = 206
Public Const MULTISTRINGPOINTVALUE_SIZE As Long = 406
Public Const IMAGEVALUE_SIZE As Long = 10006
Public Const MULTIIMAGEPOINTVALUE_SIZE As Long = 10206
Public Const STATISTICSVALUE_SIZE As Long = 42
Public Const PERFORMANCEINFO_SIZE As Long = 204
Public Const POINTINFO_SIZE As Long = 1284
Public Const POINTINDEXENTRY_SIZE As Long = 68
Public Const STRINGPOINTINFO_SIZE As Long = 1464
Public Const IMAGEPOINTINFO_SIZE As Long = 11264
Public Const SERVICEINFO_SIZE As Long = 456
Public Const TYPEINFO_SIZE As Long = 204
Public Const USERINFO_SIZE As Long = 800
Public Const IDENTITYINFO_SIZE As Long = 400
Public Const PERMISSIONINFO_SIZE As Long = 400
Public Const INSTANCEINFO_SIZE As Long = 808
Public Const INSTANCEDESC_SIZE As Long = 800
Public Const POINTEXTENDPAIR_SIZE As Long = 12
Public Const POINTEXTENDDATA_SIZE As Long = 2084
Public Const POINTEXTENDBACKUPDATA_SIZE As Long = 2088
Public Const HISTORYPOINTINFOEX_SIZE As Long = 3368
Public Const VALUEREPORT_SIZE As Long = 104

Public Declare PtrSafe Function InitCommunicationKey Lib "VornProxyApi.dll" (ByRef key As Long, ByVal useCache As Byte, ByVal cacheDir As String, ByVal cacheCapMib As Long) As Long
Public Declare PtrSafe Function ConnectToServer Lib "VornProxyApi.dll" (ByVal key As Long, ByVal host As String, ByVal port As Integer) As Long
Public Declare PtrSafe Function IsConnected Lib "VornProxyApi.dll" (ByVal key As Long) As Long
Public Declare PtrSafe Function DisposeKey Lib "VornProxyApi.dll" (ByVal key As Long) As Long
Public Declare PtrSafe Function Login Lib "VornProxyApi.dll" (ByVal key As Long, ByVal user As String, ByVal password As String) As Long
Public Declare PtrSafe Function PerformanceCheck Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function SendData Lib "VornProxyApi.dll" (ByVal key As Long, ByRef data_ As Byte, ByVal length As Long) As Long
Public Declare PtrSafe Function SendSinglePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function SendMultiPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function SendMultiPointBigData Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function InitMultiPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function InitMultiPointBigData Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function UpdatePointData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function UpdateBigPointData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function DeletePointData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long) As Long
Public Declare PtrSafe Function SendMultiStringPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function SendSingleStringPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function UpdateStringPointData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function SendMultiImagePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef records As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function SendSingleImagePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function UpdateImagePointData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef values As Byte, ByVal count As Integer) As Long
Public Declare PtrSafe Function GetRTValue Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetStringRTValue Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetImageRTValue Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetRTValueList Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByRef out As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function GetStringRTValueList Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByRef out As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function GetImageRTValueList Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByRef out As Byte, ByVal count As Long) As Long
Public Declare PtrSafe Function GetHistoryPoints Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte, ByVal filter1 As String, ByVal filter2 As String, ByVal filter3 As String, ByVal filter4 As String, ByVal filter5 As String, ByVal filter6 As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistoryPointsEX Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte, ByVal filter1 As String, ByVal filter2 As String, ByVal filter3 As String, ByVal filter4 As String, ByVal filter5 As String, ByVal filter6 As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetStringHistoryPoints Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte, ByVal filter1 As String, ByVal filter2 As String, ByVal filter3 As String, ByVal filter4 As String, ByVal filter5 As String, ByVal filter6 As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetImageHistoryPoints Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte, ByVal filter1 As String, ByVal filter2 As String, ByVal filter3 As String, ByVal filter4 As String, ByVal filter5 As String, ByVal filter6 As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetPointsUnderHistory Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetPointsUnderStringHistory Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetPointsUnderImageHistory Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistSnap Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistSnapRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistStat Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistStatNoFillTime Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetHistMatrix Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByVal time_ As Long, ByRef out As Byte, ByVal nameCount As Long) As Long
Public Declare PtrSafe Function GetStringHistRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetStringHistSnap Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetStringHistSnapRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetImageHistRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetImageHistSnap Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetImageHistSnapRaw Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetStringHistMatrix Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByVal time_ As Long, ByRef out As Byte, ByVal nameCount As Long) As Long
Public Declare PtrSafe Function GetImageHistMatrix Lib "VornProxyApi.dll" (ByVal key As Long, ByVal names As LongPtr, ByVal time_ As Long, ByRef out As Byte, ByVal nameCount As Long) As Long
Public Declare PtrSafe Function CreatePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte, ByRef identities As Byte, ByRef identityValues As Integer) As Long
Public Declare PtrSafe Function UpdatePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte, ByRef identities As Byte, ByRef identityValues As Integer) As Long
Public Declare PtrSafe Function DeletePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function GetPointInfo Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetPointID Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef id As Long) As Long
Public Declare PtrSafe Function GetPointIndexes Lib "VornProxyApi.dll" (ByVal key As Long, ByVal selection As String, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function GetPointStat Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function TracePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String) As Long
Public Declare PtrSafe Function GetPointIdentities Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef identities As Byte, ByRef values As Integer, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function CreateStringPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function UpdateStringPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function DeleteStringPoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function GetStringPointInfo Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetStringPointIndexes Lib "VornProxyApi.dll" (ByVal key As Long, ByVal selection As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function CreateImagePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function UpdateImagePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function DeleteImagePoint Lib "VornProxyApi.dll" (ByVal key As Long, ByRef point As Byte) As Long
Public Declare PtrSafe Function GetImagePointInfo Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetImagePointIndexes Lib "VornProxyApi.dll" (ByVal key As Long, ByVal selection As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function CreateServ Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function UpdateServ Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function DeleteServ Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function CreateStringService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function UpdateStringService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function DeleteStringService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function CreateImageService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function UpdateImageService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function DeleteImageService Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte) As Long
Public Declare PtrSafe Function LoadAllServices Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function LoadAllTypes Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function LoadHistoryInfo Lib "VornProxyApi.dll" (ByVal key As Long, ByRef service As Byte, ByRef first As LongLong, ByRef second As LongLong) As Long
Public Declare PtrSafe Function CreateUser Lib "VornProxyApi.dll" (ByVal key As Long, ByRef user As Byte, ByRef identity As Byte) As Long
Public Declare PtrSafe Function UpdateUser Lib "VornProxyApi.dll" (ByVal key As Long, ByRef user As Byte, ByRef identity As Byte) As Long
Public Declare PtrSafe Function DeleteUser Lib "VornProxyApi.dll" (ByVal key As Long, ByRef user As Byte) As Long
Public Declare PtrSafe Function LoadAllUsers Lib "VornProxyApi.dll" (ByVal key As Long, ByRef users As Byte, ByRef identities As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function CreateIdentity Lib "VornProxyApi.dll" (ByVal key As Long, ByRef identity As Byte, ByRef permissions As Byte, ByVal permissionCount As Integer) As Long
Public Declare PtrSafe Function UpdateIdentity Lib "VornProxyApi.dll" (ByVal key As Long, ByRef identity As Byte, ByRef permissions As Byte, ByVal permissionCount As Integer) As Long
Public Declare PtrSafe Function DeleteIdentity Lib "VornProxyApi.dll" (ByVal key As Long, ByRef identity As Byte) As Long
Public Declare PtrSafe Function LoadAllIdentity Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function LoadAllPermission Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function LoadIdentityPermission Lib "VornProxyApi.dll" (ByVal key As Long, ByRef identity As Byte, ByRef out As Byte, ByVal capacity As Integer, ByRef count As Long) As Long
Public Declare PtrSafe Function GetCurrentLoginIdentity Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte) As Long
Public Declare PtrSafe Function GetPointInstances Lib "VornProxyApi.dll" (ByVal key As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetPointInstancesUnderType Lib "VornProxyApi.dll" (ByVal key As Long, ByVal typeName As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function SearchInstance Lib "VornProxyApi.dll" (ByVal key As Long, ByVal text1 As String, ByVal text2 As String, ByVal text3 As String, ByVal text4 As String, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetInstancePoints Lib "VornProxyApi.dll" (ByVal key As Long, ByVal instance As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetInstanceStringPoints Lib "VornProxyApi.dll" (ByVal key As Long, ByVal instance As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GetInstanceImagePoints Lib "VornProxyApi.dll" (ByVal key As Long, ByVal instance As String, ByVal selector1 As Long, ByVal selector2 As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function CreateOrUpdateInstanceDesc Lib "VornProxyApi.dll" (ByVal key As Long, ByRef desc As Byte) As Long
Public Declare PtrSafe Function RemoveInstanceDesc Lib "VornProxyApi.dll" (ByVal key As Long, ByVal instance As String) As Long
Public Declare PtrSafe Function GetInstanceDescID Lib "VornProxyApi.dll" (ByVal key As Long, ByVal instance As String, ByRef id As Long) As Long
Public Declare PtrSafe Function CreateOrUpdatePointExtendData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal point As String, ByRef data_ As Byte) As Long
Public Declare PtrSafe Function SearchPointExtendData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal point As String, ByRef out As Byte) As Long
Public Declare PtrSafe Function DeletePointExtendData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal point As String) As Long
Public Declare PtrSafe Function SearchPointExtendBackUpData Lib "VornProxyApi.dll" (ByVal key As Long, ByVal point As String, ByVal start As Long, ByVal end_ As Long, ByRef out As Byte, ByVal capacity As Long, ByRef count As Long) As Long
Public Declare PtrSafe Function GlobalConnect Lib "VornProxyApi.dll" (ByVal host As String, ByVal port As Long) As Long
Public Declare PtrSafe Function FindPointIndex Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef index As Long) As Long
Public Declare PtrSafe Function FindPointNameByIndex Lib "VornProxyApi.dll" (ByVal index As Long, ByVal name_ As String) As Long
Public Declare PtrSafe Sub InitPB Lib "VornProxyApi.dll" (ByVal time_ As Long)
Public Declare PtrSafe Sub UpdatePB Lib "VornProxyApi.dll" (ByVal time_ As Long)
Public Declare PtrSafe Sub StopPB Lib "VornProxyApi.dll" ()
Public Declare PtrSafe Function ReadVal Lib "VornProxyApi.dll" (ByVal index As Long, ByRef value As Double, ByRef report As Byte) As Long
Public Declare PtrSafe Function ReadOrginalVal Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef value As Double, ByRef time_ As Long, ByRef status As Integer) As Long
Public Declare PtrSafe Function ReadValByFullName Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef value As Double, ByRef report As Byte) As Long
Public Declare PtrSafe Function VBAReadVal Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef value As Double) As Long
Public Declare PtrSafe Function DelphiGetRTVal Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef value As Double, ByRef time_ As Long, ByRef status As Integer) As Long
Public Declare PtrSafe Function DelphiGetImageRTVal Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef data_ As Byte, ByRef time_ As Long, ByRef status As Integer) As Long
Public Declare PtrSafe Function GetRTFull Lib "VornProxyApi.dll" (ByVal name_ As String, ByRef value As Double, ByVal valueText As String, ByVal ignored1 As LongPtr, ByRef time_ As Long, ByVal ignored2 As LongPtr, ByVal ignored3 As LongPtr, ByRef status As Integer, ByVal ignored4 As LongPtr, ByVal ignored5 As LongPtr, ByVal description As String, ByVal ignored6 As LongPtr, ByVal unit As String) As Long
Public Declare PtrSafe Function GetValueList Lib "VornProxyApi.dll" (ByVal count As Integer, ByVal names As LongPtr, ByRef values As Double) As Long
Public Declare PtrSafe Function GetHist Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByVal mode As Long, ByRef handle As Long) As Long
Public Declare PtrSafe Function GetHistVal Lib "VornProxyApi.dll" (ByVal ignored As LongPtr, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByVal mode As Long, ByRef handle As Long) As Long
Public Declare PtrSafe Function DelphiGetHist Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByVal mode As Long, ByRef handle As Long) As Long
Public Declare PtrSafe Function DelphiGetImageHist Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal interval As Long, ByVal mode As Long, ByRef handle As Long) As Long
Public Declare PtrSafe Function GetNextHistUTC Lib "VornProxyApi.dll" (ByVal handle As Long, ByRef value As Double, ByRef time_ As Long) As Long
Public Declare PtrSafe Function DelphiGetNextHistUTC Lib "VornProxyApi.dll" (ByVal handle As Long, ByRef value As Double, ByRef time_ As Long, ByRef status As Integer) As Long
Public Declare PtrSafe Function DelphiGetNextImageHistUTC Lib "VornProxyApi.dll" (ByVal handle As Long, ByRef data_ As Byte, ByRef time_ As Long, ByRef status As Integer) As Long
Public Declare PtrSafe Function GetHistValueAllList Lib "VornProxyApi.dll" (ByVal count As Long, ByVal names As LongPtr, ByRef time_ As Long, ByRef values As Double, ByRef statuses As Integer) As Long
Public Declare PtrSafe Function HistUpdateInsertValues Lib "VornProxyApi.dll" (ByVal ignored As LongPtr, ByVal name_ As String, ByVal count As Integer, ByRef times As Long, ByRef statuses As Integer, ByVal values As LongPtr) As Long
Public Declare PtrSafe Function DelphiAddRec Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal time_ As Long, ByVal ignored As LongPtr, ByVal status As Integer, ByVal value As Double) As Long
Public Declare PtrSafe Function DelphiAddImageRec Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal time_ As Long, ByVal ignored As LongPtr, ByVal status As Integer, ByRef data_ As Byte) As Long
Public Declare PtrSafe Function QueryData Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal start As String, ByVal end_ As String, ByVal mode As String) As Double
Public Declare PtrSafe Function SumData Lib "VornProxyApi.dll" (ByVal name_ As String, ByVal start As String, ByVal end_ As String) As Double
Public Declare PtrSafe Function MxUniversalInitialize Lib "VornProxyApi.dll" (ByRef handle As Long) As Long
Public Declare PtrSafe Function MxUniversalDataConnect Lib "VornProxyApi.dll" (ByVal handle As Long, ByVal ignored As LongPtr, ByVal port As Integer) As Long
Public Declare PtrSafe Sub MxUniversalCloseSocket Lib "VornProxyApi.dll" (ByVal handle As Long)
Public Declare PtrSafe Function MxAddRec Lib "VornProxyApi.dll" (ByVal handle As Long, ByVal name_ As String, ByVal time_ As Long, ByVal ignored As LongPtr, ByVal status As Integer, ByVal value As Double) As Long
Public Declare PtrSafe Function MxFlushUniversalRecord Lib "VornProxyApi.dll" (ByVal handle As Long) As Long
Public Declare PtrSafe Function ISMxUniversalConnected Lib "VornProxyApi.dll" (ByVal handle As Long) As Long
Public Declare PtrSafe Function VornResultText Lib "VornProxyApi.dll" (ByVal code As Long) As LongPtr
Public Declare PtrSafe Function VornVersion Lib "VornProxyApi.dll" () As LongPtr
Public Declare PtrSafe Sub VornSetLogHandler Lib "VornProxyApi.dll" (ByVal handler As LongPtr, ByVal context As LongPtr)
Public Declare PtrSafe Function VornLastErrorText Lib "VornProxyApi.dll" () As LongPtr
Public Declare PtrSafe Function VornSetCacheSync Lib "VornProxyApi.dll" (ByVal key As Long, ByVal intervalMs As Long) As Long
Public Declare PtrSafe Function VornGetStatistics Lib "VornProxyApi.dll" (ByVal key As Long, ByVal json As String, ByVal size As Long) As Long
Public Declare PtrSafe Function VornSetTimeouts Lib "VornProxyApi.dll" (ByVal key As Long, ByVal connectMs As Long, ByVal answerMs As Long) As Long
Public Declare PtrSafe Function VornGetHistRawEach Lib "VornProxyApi.dll" (ByVal key As Long, ByVal name_ As String, ByVal start As Long, ByVal end_ As Long, ByVal fn As LongPtr, ByVal context As LongPtr) As Long

' Byte copies for the Pack/Unpack helpers.
Private Declare PtrSafe Sub VornCopy Lib "kernel32" Alias "RtlMoveMemory" _
    (ByRef destination As Any, ByRef source As Any, ByVal length As LongPtr)
Private Declare PtrSafe Function VornTextLength Lib "kernel32" Alias "lstrlenA" _
    (ByVal text As LongPtr) As Long

' Windows' SYSTEMTIME, and its conversions by the zone the system is set to
' (a zone of 0 is the current one, with its summer time rules).
Private Type VornSystemTime
    wYear As Integer
    wMonth As Integer
    wDayOfWeek As Integer
    wDay As Integer
    wHour As Integer
    wMinute As Integer
    wSecond As Integer
    wMilliseconds As Integer
End Type
Private Declare PtrSafe Sub VornGetSystemTime Lib "kernel32" Alias "GetSystemTime" _
    (ByRef utcTime As VornSystemTime)
Private Declare PtrSafe Function VornLocalToUtc Lib "kernel32" Alias "TzSpecificLocalTimeToSystemTime" _
    (ByVal zone As LongPtr, ByRef localTime As VornSystemTime, ByRef utcTime As VornSystemTime) As Long
Private Declare PtrSafe Function VornUtcToLocal Lib "kernel32" Alias "SystemTimeToTzSpecificLocalTime" _
    (ByVal zone As LongPtr, ByRef utcTime As VornSystemTime, ByRef localTime As VornSystemTime) As Long

' The 8-bit copies of a list of names and the array of their addresses that
' the list calls take; both must stay as they are until the call returns.
Public Type VornNames
    text() As Byte
    addresses() As LongPtr
End Type

Public Type NumericValue
    time_ As Long
    value As Double
    status As Integer
End Type

Public Type MultiPointValue
    name_ As String
    value As NumericValue
End Type

Public Type StringValue
    time_ As Long
    value As String
    status As Integer
End Type

Public Type MultiStringPointValue
    name_ As String
    value As StringValue
End Type

Public Type ImageValue
    time_ As Long
    data_(0 To 9999) As Byte
    status As Integer
End Type

Public Type MultiImagePointValue
    name_ As String
    value As ImageValue
End Type

Public Type StatisticsValue
    maximum As NumericValue
    minimum As NumericValue
    average As NumericValue
End Type

Public Type PerformanceInfo
    name_ As String
    value As Long
End Type

Public Type PointInfo
    name_ As String
    description As String
    setting1 As Integer
    setting2 As LongLong
    setting3 As Long
    setting4 As Integer
    unit As String
    text1 As String
    text2 As String
    text3 As String
    text4 As String
    number As Long
    value As Double
    time_ As Long
    status As Integer
End Type

Public Type PointIndexEntry
    data_ As String
    index As Long
End Type

Public Type StringPointInfo
    name_ As String
    description As String
    setting As Long
    unit As String
    text1 As String
    text2 As String
    text3 As String
    text4 As String
    number As Long
    value As String
    time_ As Long
    status As Integer
End Type

Public Type ImagePointInfo
    name_ As String
    description As String
    setting As Long
    unit As String
    text1 As String
    text2 As String
    text3 As String
    text4 As String
    number As Long
    value(0 To 9999) As Byte
    time_ As Long
    status As Integer
End Type

Public Type ServiceInfo
    name_ As String
    description As String
    shortText As String
    setting1 As Integer
    setting2 As Long
End Type

Public Type TypeInfo
    name_ As String
    number As Long
End Type

Public Type UserInfo
    name_ As String
    text1 As String
    text2 As String
    text3 As String
End Type

Public Type IdentityInfo
    name_ As String
    description As String
End Type

Public Type PermissionInfo
    name_ As String
    description As String
End Type

Public Type InstanceInfo
    name_ As String
    number1 As Long
    number2 As Long
    text1 As String
    text2 As String
    text3 As String
End Type

Public Type InstanceDesc
    name_ As String
    text1 As String
    text2 As String
    text3 As String
End Type

Public Type PointExtendPair
    number As Long
    amount As LongLong
End Type

Public Type PointExtendData
    pair1 As PointExtendPair
    pair2 As PointExtendPair
    pair3 As PointExtendPair
    pair4 As PointExtendPair
    pair5 As PointExtendPair
    pair6 As PointExtendPair
    text1 As String
    text2 As String
    text3 As String
    text4 As String
    text5 As String
    text6 As String
    text7 As String
    text8 As String
    text9 As String
    text10 As String
    extra1 As Long
    extra2 As Long
    extra3 As Long
End Type

Public Type PointExtendBackUpData
    backUpNumber As Long
    data_ As PointExtendData
End Type

Public Type HistoryPointInfoEx
    point As PointInfo
    extend As PointExtendData
End Type

Public Type ValueReport
    reserved0(0 To 1) As Byte
    statusWord As Integer
    time_ As Long
    reserved1(0 To 31) As Byte
    valueText As String
End Type

' Writes text into a fixed field of `size` bytes: 8-bit, cut to size - 1
' characters, NUL-filled behind.
Public Sub VornPutText(buf() As Byte, ByVal offset As Long, ByVal size As Long, ByVal text As String)
    Dim bytes() As Byte
    Dim i As Long
    bytes = StrConv(text, vbFromUnicode)
    For i = 0 To size - 1
        If i < size - 1 And i <= UBound(bytes) Then
            buf(offset + i) = bytes(i)
        Else
            buf(offset + i) = 0
        End If
    Next i
End Sub

' The NUL-terminated 8-bit text at an address the library returned.
Public Function VornText(ByVal address As LongPtr) As String
    Dim n As Long
    Dim bytes() As Byte
    If address = 0 Then Exit Function
    n = VornTextLength(address)
    If n = 0 Then Exit Function
    ReDim bytes(0 To n - 1)
    VornCopy bytes(0), ByVal address, n
    VornText = StrConv(bytes, vbUnicode)
End Function

' Reads the NUL-terminated text of a fixed field of `size` bytes.
Public Function VornGetText(buf() As Byte, ByVal offset As Long, ByVal size As Long) As String
    Dim n As Long
    Dim bytes() As Byte
    Do While n < size
        If buf(offset + n) = 0 Then Exit Do
        n = n + 1
    Loop
    If n = 0 Then
        VornGetText = ""
        Exit Function
    End If
    ReDim bytes(0 To n - 1)
    VornCopy bytes(0), buf(offset), n
    VornGetText = StrConv(bytes, vbUnicode)
End Function

' Fills `list` with NUL-ended 8-bit copies of names() and their addresses and
' returns the address to pass as a list call's names (0 for an empty array).
' Keep `list` alive, and unchanged, until the call returns:
'   rc = GetRTValueList(key, VornNameList(names, list), out(0), n)
Public Function VornNameList(names() As String, list As VornNames) As LongPtr
    Dim i As Long, j As Long, at As Long, size As Long, n As Long
    Dim bytes() As Byte
    n = UBound(names) - LBound(names) + 1
    If n <= 0 Then Exit Function
    For i = LBound(names) To UBound(names)
        size = size + LenB(StrConv(names(i), vbFromUnicode)) + 1
    Next i
    ReDim list.text(0 To size - 1)
    ReDim list.addresses(0 To n - 1)
    For i = 0 To n - 1
        list.addresses(i) = VarPtr(list.text(at))
        bytes = StrConv(names(LBound(names) + i), vbFromUnicode)
        For j = LBound(bytes) To UBound(bytes)
            list.text(at) = bytes(j)
            at = at + 1
        Next j
        at = at + 1  ' the NUL that ReDim left
    Next i
    VornNameList = VarPtr(list.addresses(0))
End Function

' The library's time of now.
Public Function VornUtcNow() As Long
    Dim utc As VornSystemTime
    VornGetSystemTime utc
    VornUtcNow = VornSecondsOf(utc)
End Function

' The library's time of a local Date (Now, a cell's value), by the system's
' time zone and its summer time rule for that date.
Public Function VornUtcFromLocal(ByVal localTime As Date) As Long
    Dim here As VornSystemTime, utc As VornSystemTime
    here = VornSystemTimeOf(localTime)
    If VornLocalToUtc(0, here, utc) = 0 Then Err.Raise 5, "VornUtcFromLocal", "no UTC time for " & localTime
    VornUtcFromLocal = VornSecondsOf(utc)
End Function

' The local Date of a library time, by the system's time zone.
Public Function VornLocalFromUtc(ByVal seconds As Long) As Date
    Dim utc As VornSystemTime, here As VornSystemTime
    utc = VornSystemTimeOf(DateAdd("s", seconds, DateSerial(1970, 1, 1)))
    If VornUtcToLocal(0, utc, here) = 0 Then Err.Raise 5, "VornLocalFromUtc", "no local time for " & seconds
    VornLocalFromUtc = DateSerial(here.wYear, here.wMonth, here.wDay) + _
        TimeSerial(here.wHour, here.wMinute, here.wSecond)
End Function

Private Function VornSystemTimeOf(ByVal d As Date) As VornSystemTime
    VornSystemTimeOf.wYear = Year(d)
    VornSystemTimeOf.wMonth = Month(d)
    VornSystemTimeOf.wDay = Day(d)
    VornSystemTimeOf.wHour = Hour(d)
    VornSystemTimeOf.wMinute = Minute(d)
    VornSystemTimeOf.wSecond = Second(d)
End Function

Private Function VornSecondsOf(t As VornSystemTime) As Long
    VornSecondsOf = DateDiff("s", DateSerial(1970, 1, 1), _
        DateSerial(t.wYear, t.wMonth, t.wDay) + TimeSerial(t.wHour, t.wMinute, t.wSecond))
End Function

Public Sub PackNumericValue(rec As NumericValue, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.time_, 4
    VornCopy buf(offset + 4), rec.value, 8
    VornCopy buf(offset + 12), rec.status, 2
End Sub

Public Sub UnpackNumericValue(buf() As Byte, ByVal offset As Long, rec As NumericValue)
    VornCopy rec.time_, buf(offset + 0), 4
    VornCopy rec.value, buf(offset + 4), 8
    VornCopy rec.status, buf(offset + 12), 2
End Sub

Public Sub PackMultiPointValue(rec As MultiPointValue, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    PackNumericValue rec.value, buf, offset + 200
End Sub

Public Sub UnpackMultiPointValue(buf() As Byte, ByVal offset As Long, rec As MultiPointValue)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    UnpackNumericValue buf, offset + 200, rec.value
End Sub

Public Sub PackStringValue(rec As StringValue, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.time_, 4
    VornPutText buf, offset + 4, 200, rec.value
    VornCopy buf(offset + 204), rec.status, 2
End Sub

Public Sub UnpackStringValue(buf() As Byte, ByVal offset As Long, rec As StringValue)
    VornCopy rec.time_, buf(offset + 0), 4
    rec.value = VornGetText(buf, offset + 4, 200)
    VornCopy rec.status, buf(offset + 204), 2
End Sub

Public Sub PackMultiStringPointValue(rec As MultiStringPointValue, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    PackStringValue rec.value, buf, offset + 200
End Sub

Public Sub UnpackMultiStringPointValue(buf() As Byte, ByVal offset As Long, rec As MultiStringPointValue)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    UnpackStringValue buf, offset + 200, rec.value
End Sub

Public Sub PackImageValue(rec As ImageValue, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.time_, 4
    VornCopy buf(offset + 4), rec.data_(0), 10000
    VornCopy buf(offset + 10004), rec.status, 2
End Sub

Public Sub UnpackImageValue(buf() As Byte, ByVal offset As Long, rec As ImageValue)
    VornCopy rec.time_, buf(offset + 0), 4
    VornCopy rec.data_(0), buf(offset + 4), 10000
    VornCopy rec.status, buf(offset + 10004), 2
End Sub

Public Sub PackMultiImagePointValue(rec As MultiImagePointValue, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    PackImageValue rec.value, buf, offset + 200
End Sub

Public Sub UnpackMultiImagePointValue(buf() As Byte, ByVal offset As Long, rec As MultiImagePointValue)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    UnpackImageValue buf, offset + 200, rec.value
End Sub

Public Sub PackStatisticsValue(rec As StatisticsValue, buf() As Byte, ByVal offset As Long)
    PackNumericValue rec.maximum, buf, offset + 0
    PackNumericValue rec.minimum, buf, offset + 14
    PackNumericValue rec.average, buf, offset + 28
End Sub

Public Sub UnpackStatisticsValue(buf() As Byte, ByVal offset As Long, rec As StatisticsValue)
    UnpackNumericValue buf, offset + 0, rec.maximum
    UnpackNumericValue buf, offset + 14, rec.minimum
    UnpackNumericValue buf, offset + 28, rec.average
End Sub

Public Sub PackPerformanceInfo(rec As PerformanceInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornCopy buf(offset + 200), rec.value, 4
End Sub

Public Sub UnpackPerformanceInfo(buf() As Byte, ByVal offset As Long, rec As PerformanceInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    VornCopy rec.value, buf(offset + 200), 4
End Sub

Public Sub PackPointInfo(rec As PointInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
    VornCopy buf(offset + 400), rec.setting1, 2
    VornCopy buf(offset + 402), rec.setting2, 8
    VornCopy buf(offset + 410), rec.setting3, 4
    VornCopy buf(offset + 414), rec.setting4, 2
    VornPutText buf, offset + 416, 50, rec.unit
    VornPutText buf, offset + 466, 200, rec.text1
    VornPutText buf, offset + 666, 200, rec.text2
    VornPutText buf, offset + 866, 200, rec.text3
    VornPutText buf, offset + 1066, 200, rec.text4
    VornCopy buf(offset + 1266), rec.number, 4
    VornCopy buf(offset + 1270), rec.value, 8
    VornCopy buf(offset + 1278), rec.time_, 4
    VornCopy buf(offset + 1282), rec.status, 2
End Sub

Public Sub UnpackPointInfo(buf() As Byte, ByVal offset As Long, rec As PointInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
    VornCopy rec.setting1, buf(offset + 400), 2
    VornCopy rec.setting2, buf(offset + 402), 8
    VornCopy rec.setting3, buf(offset + 410), 4
    VornCopy rec.setting4, buf(offset + 414), 2
    rec.unit = VornGetText(buf, offset + 416, 50)
    rec.text1 = VornGetText(buf, offset + 466, 200)
    rec.text2 = VornGetText(buf, offset + 666, 200)
    rec.text3 = VornGetText(buf, offset + 866, 200)
    rec.text4 = VornGetText(buf, offset + 1066, 200)
    VornCopy rec.number, buf(offset + 1266), 4
    VornCopy rec.value, buf(offset + 1270), 8
    VornCopy rec.time_, buf(offset + 1278), 4
    VornCopy rec.status, buf(offset + 1282), 2
End Sub

Public Sub PackPointIndexEntry(rec As PointIndexEntry, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 64, rec.data_
    VornCopy buf(offset + 64), rec.index, 4
End Sub

Public Sub UnpackPointIndexEntry(buf() As Byte, ByVal offset As Long, rec As PointIndexEntry)
    rec.data_ = VornGetText(buf, offset + 0, 64)
    VornCopy rec.index, buf(offset + 64), 4
End Sub

Public Sub PackStringPointInfo(rec As StringPointInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
    VornCopy buf(offset + 400), rec.setting, 4
    VornPutText buf, offset + 404, 50, rec.unit
    VornPutText buf, offset + 454, 200, rec.text1
    VornPutText buf, offset + 654, 200, rec.text2
    VornPutText buf, offset + 854, 200, rec.text3
    VornPutText buf, offset + 1054, 200, rec.text4
    VornCopy buf(offset + 1254), rec.number, 4
    VornPutText buf, offset + 1258, 200, rec.value
    VornCopy buf(offset + 1458), rec.time_, 4
    VornCopy buf(offset + 1462), rec.status, 2
End Sub

Public Sub UnpackStringPointInfo(buf() As Byte, ByVal offset As Long, rec As StringPointInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
    VornCopy rec.setting, buf(offset + 400), 4
    rec.unit = VornGetText(buf, offset + 404, 50)
    rec.text1 = VornGetText(buf, offset + 454, 200)
    rec.text2 = VornGetText(buf, offset + 654, 200)
    rec.text3 = VornGetText(buf, offset + 854, 200)
    rec.text4 = VornGetText(buf, offset + 1054, 200)
    VornCopy rec.number, buf(offset + 1254), 4
    rec.value = VornGetText(buf, offset + 1258, 200)
    VornCopy rec.time_, buf(offset + 1458), 4
    VornCopy rec.status, buf(offset + 1462), 2
End Sub

Public Sub PackImagePointInfo(rec As ImagePointInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
    VornCopy buf(offset + 400), rec.setting, 4
    VornPutText buf, offset + 404, 50, rec.unit
    VornPutText buf, offset + 454, 200, rec.text1
    VornPutText buf, offset + 654, 200, rec.text2
    VornPutText buf, offset + 854, 200, rec.text3
    VornPutText buf, offset + 1054, 200, rec.text4
    VornCopy buf(offset + 1254), rec.number, 4
    VornCopy buf(offset + 1258), rec.value(0), 10000
    VornCopy buf(offset + 11258), rec.time_, 4
    VornCopy buf(offset + 11262), rec.status, 2
End Sub

Public Sub UnpackImagePointInfo(buf() As Byte, ByVal offset As Long, rec As ImagePointInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
    VornCopy rec.setting, buf(offset + 400), 4
    rec.unit = VornGetText(buf, offset + 404, 50)
    rec.text1 = VornGetText(buf, offset + 454, 200)
    rec.text2 = VornGetText(buf, offset + 654, 200)
    rec.text3 = VornGetText(buf, offset + 854, 200)
    rec.text4 = VornGetText(buf, offset + 1054, 200)
    VornCopy rec.number, buf(offset + 1254), 4
    VornCopy rec.value(0), buf(offset + 1258), 10000
    VornCopy rec.time_, buf(offset + 11258), 4
    VornCopy rec.status, buf(offset + 11262), 2
End Sub

Public Sub PackServiceInfo(rec As ServiceInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
    VornPutText buf, offset + 400, 50, rec.shortText
    VornCopy buf(offset + 450), rec.setting1, 2
    VornCopy buf(offset + 452), rec.setting2, 4
End Sub

Public Sub UnpackServiceInfo(buf() As Byte, ByVal offset As Long, rec As ServiceInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
    rec.shortText = VornGetText(buf, offset + 400, 50)
    VornCopy rec.setting1, buf(offset + 450), 2
    VornCopy rec.setting2, buf(offset + 452), 4
End Sub

Public Sub PackTypeInfo(rec As TypeInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornCopy buf(offset + 200), rec.number, 4
End Sub

Public Sub UnpackTypeInfo(buf() As Byte, ByVal offset As Long, rec As TypeInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    VornCopy rec.number, buf(offset + 200), 4
End Sub

Public Sub PackUserInfo(rec As UserInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.text1
    VornPutText buf, offset + 400, 200, rec.text2
    VornPutText buf, offset + 600, 200, rec.text3
End Sub

Public Sub UnpackUserInfo(buf() As Byte, ByVal offset As Long, rec As UserInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.text1 = VornGetText(buf, offset + 200, 200)
    rec.text2 = VornGetText(buf, offset + 400, 200)
    rec.text3 = VornGetText(buf, offset + 600, 200)
End Sub

Public Sub PackIdentityInfo(rec As IdentityInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
End Sub

Public Sub UnpackIdentityInfo(buf() As Byte, ByVal offset As Long, rec As IdentityInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
End Sub

Public Sub PackPermissionInfo(rec As PermissionInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.description
End Sub

Public Sub UnpackPermissionInfo(buf() As Byte, ByVal offset As Long, rec As PermissionInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.description = VornGetText(buf, offset + 200, 200)
End Sub

Public Sub PackInstanceInfo(rec As InstanceInfo, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornCopy buf(offset + 200), rec.number1, 4
    VornCopy buf(offset + 204), rec.number2, 4
    VornPutText buf, offset + 208, 200, rec.text1
    VornPutText buf, offset + 408, 200, rec.text2
    VornPutText buf, offset + 608, 200, rec.text3
End Sub

Public Sub UnpackInstanceInfo(buf() As Byte, ByVal offset As Long, rec As InstanceInfo)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    VornCopy rec.number1, buf(offset + 200), 4
    VornCopy rec.number2, buf(offset + 204), 4
    rec.text1 = VornGetText(buf, offset + 208, 200)
    rec.text2 = VornGetText(buf, offset + 408, 200)
    rec.text3 = VornGetText(buf, offset + 608, 200)
End Sub

Public Sub PackInstanceDesc(rec As InstanceDesc, buf() As Byte, ByVal offset As Long)
    VornPutText buf, offset + 0, 200, rec.name_
    VornPutText buf, offset + 200, 200, rec.text1
    VornPutText buf, offset + 400, 200, rec.text2
    VornPutText buf, offset + 600, 200, rec.text3
End Sub

Public Sub UnpackInstanceDesc(buf() As Byte, ByVal offset As Long, rec As InstanceDesc)
    rec.name_ = VornGetText(buf, offset + 0, 200)
    rec.text1 = VornGetText(buf, offset + 200, 200)
    rec.text2 = VornGetText(buf, offset + 400, 200)
    rec.text3 = VornGetText(buf, offset + 600, 200)
End Sub

Public Sub PackPointExtendPair(rec As PointExtendPair, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.number, 4
    VornCopy buf(offset + 4), rec.amount, 8
End Sub

Public Sub UnpackPointExtendPair(buf() As Byte, ByVal offset As Long, rec As PointExtendPair)
    VornCopy rec.number, buf(offset + 0), 4
    VornCopy rec.amount, buf(offset + 4), 8
End Sub

Public Sub PackPointExtendData(rec As PointExtendData, buf() As Byte, ByVal offset As Long)
    PackPointExtendPair rec.pair1, buf, offset + 0
    PackPointExtendPair rec.pair2, buf, offset + 12
    PackPointExtendPair rec.pair3, buf, offset + 24
    PackPointExtendPair rec.pair4, buf, offset + 36
    PackPointExtendPair rec.pair5, buf, offset + 48
    PackPointExtendPair rec.pair6, buf, offset + 60
    VornPutText buf, offset + 72, 200, rec.text1
    VornPutText buf, offset + 272, 200, rec.text2
    VornPutText buf, offset + 472, 200, rec.text3
    VornPutText buf, offset + 672, 200, rec.text4
    VornPutText buf, offset + 872, 200, rec.text5
    VornPutText buf, offset + 1072, 200, rec.text6
    VornPutText buf, offset + 1272, 200, rec.text7
    VornPutText buf, offset + 1472, 200, rec.text8
    VornPutText buf, offset + 1672, 200, rec.text9
    VornPutText buf, offset + 1872, 200, rec.text10
    VornCopy buf(offset + 2072), rec.extra1, 4
    VornCopy buf(offset + 2076), rec.extra2, 4
    VornCopy buf(offset + 2080), rec.extra3, 4
End Sub

Public Sub UnpackPointExtendData(buf() As Byte, ByVal offset As Long, rec As PointExtendData)
    UnpackPointExtendPair buf, offset + 0, rec.pair1
    UnpackPointExtendPair buf, offset + 12, rec.pair2
    UnpackPointExtendPair buf, offset + 24, rec.pair3
    UnpackPointExtendPair buf, offset + 36, rec.pair4
    UnpackPointExtendPair buf, offset + 48, rec.pair5
    UnpackPointExtendPair buf, offset + 60, rec.pair6
    rec.text1 = VornGetText(buf, offset + 72, 200)
    rec.text2 = VornGetText(buf, offset + 272, 200)
    rec.text3 = VornGetText(buf, offset + 472, 200)
    rec.text4 = VornGetText(buf, offset + 672, 200)
    rec.text5 = VornGetText(buf, offset + 872, 200)
    rec.text6 = VornGetText(buf, offset + 1072, 200)
    rec.text7 = VornGetText(buf, offset + 1272, 200)
    rec.text8 = VornGetText(buf, offset + 1472, 200)
    rec.text9 = VornGetText(buf, offset + 1672, 200)
    rec.text10 = VornGetText(buf, offset + 1872, 200)
    VornCopy rec.extra1, buf(offset + 2072), 4
    VornCopy rec.extra2, buf(offset + 2076), 4
    VornCopy rec.extra3, buf(offset + 2080), 4
End Sub

Public Sub PackPointExtendBackUpData(rec As PointExtendBackUpData, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.backUpNumber, 4
    PackPointExtendData rec.data_, buf, offset + 4
End Sub

Public Sub UnpackPointExtendBackUpData(buf() As Byte, ByVal offset As Long, rec As PointExtendBackUpData)
    VornCopy rec.backUpNumber, buf(offset + 0), 4
    UnpackPointExtendData buf, offset + 4, rec.data_
End Sub

Public Sub PackHistoryPointInfoEx(rec As HistoryPointInfoEx, buf() As Byte, ByVal offset As Long)
    PackPointInfo rec.point, buf, offset + 0
    PackPointExtendData rec.extend, buf, offset + 1284
End Sub

Public Sub UnpackHistoryPointInfoEx(buf() As Byte, ByVal offset As Long, rec As HistoryPointInfoEx)
    UnpackPointInfo buf, offset + 0, rec.point
    UnpackPointExtendData buf, offset + 1284, rec.extend
End Sub

Public Sub PackValueReport(rec As ValueReport, buf() As Byte, ByVal offset As Long)
    VornCopy buf(offset + 0), rec.reserved0(0), 2
    VornCopy buf(offset + 2), rec.statusWord, 2
    VornCopy buf(offset + 4), rec.time_, 4
    VornCopy buf(offset + 8), rec.reserved1(0), 32
    VornPutText buf, offset + 40, 64, rec.valueText
End Sub

Public Sub UnpackValueReport(buf() As Byte, ByVal offset As Long, rec As ValueReport)
    VornCopy rec.reserved0(0), buf(offset + 0), 2
    VornCopy rec.statusWord, buf(offset + 2), 2
    VornCopy rec.time_, buf(offset + 4), 4
    VornCopy rec.reserved1(0), buf(offset + 8), 32
    rec.valueText = VornGetText(buf, offset + 40, 64)
End Sub
