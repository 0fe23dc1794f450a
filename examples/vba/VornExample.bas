Attribute VB_Name = "VornExample"
' Connects, writes three values to each of three points, reads the current
' values of the three as one list and their values of a minute ago as a
' history matrix, then one point's last hour of history, and shows them in
' the Immediate window (Ctrl+G). Import VornProxyApi.bas and this module into
' the workbook (File, Import File in the VBA editor), set the folder of
' VornProxyApi.dll below and run VornExample. 64-bit Office only.
Option Explicit

' Where VornProxyApi.dll is. Excel looks for DLLs beside EXCEL.EXE and on
' PATH; loading the DLL once from its full path makes every later call find it.
Private Const DLL_FOLDER As String = "C:\VornProxyApi\bin"

Private Declare PtrSafe Function LoadLibraryA Lib "kernel32" (ByVal path As String) As LongPtr

Private Sub Check(ByVal rc As Long, ByVal what As String)
    If rc <> VORN_OK Then Err.Raise vbObjectError + 1, "VornExample", what & ": " & VornText(VornResultText(rc))
End Sub

Public Sub VornExample()
    Dim key As Long, rc As Long, i As Long, p As Long, count As Long, now_ As Long
    Dim v As NumericValue
    Dim points(0 To 2) As String
    Dim list As VornNames
    Dim values(0 To 3 * NUMERICVALUE_SIZE - 1) As Byte
    Dim current(0 To 3 * NUMERICVALUE_SIZE - 1) As Byte
    Dim matrix(0 To 3 * NUMERICVALUE_SIZE - 1) As Byte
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

    ' Three values a minute apart, ending now, for each of three points.
    points(0) = "example.vba.temperature"
    points(1) = "example.vba.pressure"
    points(2) = "example.vba.flow"
    now_ = VornUtcNow()
    For p = 0 To 2
        For i = 0 To 2
            v.time_ = now_ - 120 + 60 * i
            v.value = 10 * (p + 1) + i
            v.status = 0
            PackNumericValue v, values, i * NUMERICVALUE_SIZE
        Next i
        Check UpdatePointData(key, points(p), values(0), 3), "UpdatePointData"
    Next p

    ' The current values of the three, in one call: the names go as an array
    ' of text addresses, which `list` holds until the call returns.
    Check GetRTValueList(key, VornNameList(points, list), current(0), 3), "GetRTValueList"
    ' Their values a minute ago, as one row of a history matrix.
    Check GetHistMatrix(key, VornNameList(points, list), now_ - 60, matrix(0), 3), "GetHistMatrix"
    For p = 0 To 2
        UnpackNumericValue current, p * NUMERICVALUE_SIZE, v
        Debug.Print points(p); ": now "; v.value; " at "; VornLocalFromUtc(v.time_);
        UnpackNumericValue matrix, p * NUMERICVALUE_SIZE, v
        Debug.Print ", a minute ago "; v.value
    Next p

    ' The first point's last hour.
    Check GetHistRaw(key, points(0), now_ - 3600, now_, history(0), 100, count), "GetHistRaw"
    Debug.Print "history of "; points(0); ": "; count; " values"
    For i = 0 To count - 1
        UnpackNumericValue history, i * NUMERICVALUE_SIZE, v
        Debug.Print "  "; VornLocalFromUtc(v.time_); v.value; v.status
    Next i

    DisposeKey key
End Sub
