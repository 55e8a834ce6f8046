Attribute VB_Name = "ZelphExample"
' Calling ZELPH.dll from VBA (import zelph.bas too). The typical request:
' decimal text in, RSA encryption, hexadecimal text out; and binary data in
' and out of registers through addresses (VarPtr) and lengths.
Option Explicit

#If VBA7 Then
    Private Declare PtrSafe Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" _
        (ByRef dest As Any, ByVal src As LongPtr, ByVal n As LongPtr)
#Else
    Private Declare Sub CopyMemory Lib "kernel32" Alias "RtlMoveMemory" _
        (ByRef dest As Any, ByVal src As Long, ByVal n As Long)
#End If

' Registers used below.
Private Const R_TEXT As Long = 0
Private Const R_MESSAGE As Long = 1
Private Const R_E As Long = 2
Private Const R_D As Long = 3
Private Const R_N As Long = 4
Private Const R_CIPHER As Long = 5
Private Const R_HEX As Long = 6

' Encrypts the number given as decimal text under a new RSA key of the given
' size; returns the cipher as hexadecimal text (and the key stays in
' registers 2 to 4).
Public Function RsaEncryptDecimal(ByVal decimalText As String, ByVal bits As Long) As String
    Dim rounds As Long
    rounds = 20
    ZP_PUTREGASCIIZ decimalText, R_TEXT              ' text in: ByVal As String
    ZP_DEC2HUGE R_TEXT, R_MESSAGE
    ZP_GENERATERSAKEYS bits, rounds, R_E, R_D, R_N   ' bits may come back rounded down
    If ZP_ENCRYPT_RSA(R_MESSAGE, R_E, R_N, R_CIPHER) <> 0 Then
        Err.Raise vbObjectError + 1, "RsaEncryptDecimal", "the message is not below the modulus"
    End If
    ZP_HUGE2HEX R_CIPHER, R_HEX
    ' VBA takes over the string handle ZP_GETREG returns and frees it.
    RsaEncryptDecimal = ZP_GETREG(R_HEX)
    If ZP_GETGLOBALERROR() <> 0 Then Debug.Print "a step refused or adjusted its input"
End Function

' Register r := the bytes of data (zero bytes included).
Public Sub PutBytes(ByVal r As Long, ByRef data() As Byte)
#If VBA7 Then
    Dim p As LongPtr
#Else
    Dim p As Long
#End If
    Dim n As Long
    n = UBound(data) - LBound(data) + 1
    If n > 0 Then p = VarPtr(data(LBound(data)))
    ZP_PUTREGADD p, n, r
End Sub

' The bytes of register r.
Public Function GetBytes(ByVal r As Long) As Byte()
#If VBA7 Then
    Dim p As LongPtr
#Else
    Dim p As Long
#End If
    Dim n As Long
    Dim out() As Byte
    ZP_GETREGADD r, p, n
    If n = 0 Then
        out = ""                                     ' an empty Byte array
    Else
        ReDim out(0 To n - 1)
        CopyMemory out(0), p, n                      ' the address is valid until r changes
    End If
    GetBytes = out
End Function

' Text of register r up to its first zero byte, through a buffer VBA owns.
Public Function GetText(ByVal r As Long) As String
    Dim buf As String
    buf = String$(ZP_REGGETLEN(r) + 1, vbNullChar)
    ZP_GETREGASCIIZ2 r, buf
    GetText = Left$(buf, InStr(buf, vbNullChar) - 1)
End Function

' The SHA-256 digest of some bytes, as hexadecimal text.
Public Function Sha256Hex(ByRef data() As Byte) As String
    Dim digest() As Byte, k As Long, s As String
    PutBytes 10, data
    ZP_HASH_SHA_256 10, 11
    digest = GetBytes(11)
    For k = LBound(digest) To UBound(digest)
        s = s & Right$("0" & Hex$(digest(k)), 2)
    Next k
    Sha256Hex = s
End Function
