Attribute VB_Name = "VornExample"
' Connects, writes three values of a point, reads the current value and the
' last hour's history and shows them in the Immediate window (Ctrl+G).
' Import VornProxyApi.bas and this module into the workbook (File, Import
' File in the VBA editor), set the folder of VornProxyApi.dll below and run
' VornExample. 64-bit Office only.
Option Explicit

' Where VornProxyApi.dll is. Excel looks for DLLs beside EXCEL.EXE and on
' PATH; loading the DLL once from its full path makes every later call find it.
Private Const DLL_FOLDER As String = "C:\VornProxyApi\bin"
Private Const POINT_NAME As String = "example.vba.temperature"

Private Declare PtrSafe Function LoadLibraryA Lib "kernel32" (ByVal path As String) As LongPtr

' Seconds since 1970-01-01 UTC of a local Date (Now), given the sheet's
' offset of local time from UTC in hours.
Private Function UnixTime(ByVal localTime As Date, ByVal utcOffsetHours As Double) As Long
    UnixTime = CLng((localTime - DateSerial(1970, 1, 1)) * 86400# - utcOffsetHours * 3600#)
End Function

Private Sub Check(ByVal rc As Long, ByVal what As String)
    If rc <> VORN_OK Then Err.Raise vbObjectError + 1, "VornExample", what & ": " & VornText(VornResultText(rc))
End Sub

Public Sub VornExample()
    Dim key As Long, rc As Long, i As Long, count As Long, now_ As Long
    Dim v As NumericValue
    Dim values(0 To 3 * NUMERICVALUE_SIZE - 1) As Byte
    Dim current(0 To NUMERICVALUE_SIZE - 1) As Byte
    Dim history(0 To 100 * NUMERICVALUE_SIZE - 1) As Byte

    If LoadLibraryA(DLL_FOLDER & "\VornProxyApi.dll") = 0 Then
        MsgBox "VornProxyApi.dll not found in " & DLL_FOLDER
        Exit Sub
    End If
    Debug.Print "VornProxyApi " & VornText(VornVersion())

    ' Connect (a login would follow with Login key, user, password).
    Check InitCommunicationKey(key, 0, "", 0), "InitCommunicationKey"
    rc = ConnectToServer(key, "127.0.0.1", 5000)
    If rc <> VORN_OK Then
        DisposeKey key
        Check rc, "ConnectToServer"
    End If

    ' Write three values a minute apart, ending now (UTC+0 here: adjust).
    now_ = UnixTime(Now, 0)
    For i = 0 To 2
        v.time_ = now_ - 120 + 60 * i
        v.value = 20.5 + i
        v.status = 0
        PackNumericValue v, values, i * NUMERICVALUE_SIZE
    Next i
    Check UpdatePointData(key, POINT_NAME, values(0), 3), "UpdatePointData"

    ' The current value.
    Check GetRTValue(key, POINT_NAME, current(0)), "GetRTValue"
    UnpackNumericValue current, 0, v
    Debug.Print "current: "; v.time_; v.value

    ' The last hour's history.
    Check GetHistRaw(key, POINT_NAME, now_ - 3600, now_, history(0), 100, count), "GetHistRaw"
    Debug.Print "history: "; count; " values"
    For i = 0 To count - 1
        UnpackNumericValue history, i * NUMERICVALUE_SIZE, v
        Debug.Print "  "; v.time_; v.value; v.status
    Next i

    DisposeKey key
End Sub
