Attribute VB_Name = "Zelph"
' The exports of ZELPH.dll. Generated from include/zelph.h by
' tools/exports.py vba; do not edit by hand.
'
' Every argument is passed by reference (ByRef ... As Long for integers and
' register indices, As LongPtr for addresses). Text goes ByVal As String: VBA
' hands the DLL the bytes of an ANSI copy. ZP_GETREG returns a String that VBA
' takes over and frees; StrConv(s, vbFromUnicode) gives its bytes. Binary data
' moves best through ZP_PUTREGADD / ZP_GETREGADD with VarPtr and a Byte array.
Option Explicit

#If VBA7 Then
    Public Declare PtrSafe Function ZP_VERSION Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_GETGLOBALERROR Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_SETOPTION Lib "ZELPH.dll" (ByRef optionArg As Long, ByRef value As Long) As Long
    Public Declare PtrSafe Function ZP_GETOPTION Lib "ZELPH.dll" (ByRef optionArg As Long, ByRef value As Long) As Long
    Public Declare PtrSafe Function ZP_PUTREG Lib "ZELPH.dll" (ByRef s As String, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_PUTREGADD Lib "ZELPH.dll" (ByRef p As LongPtr, ByRef n As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_PUTREGASCIIZ Lib "ZELPH.dll" (ByVal t As String, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_GETREG Lib "ZELPH.dll" (ByRef r As Long) As String
    Public Declare PtrSafe Function ZP_GETREGADD Lib "ZELPH.dll" (ByRef r As Long, ByRef p As LongPtr, ByRef n As Long) As Long
    Public Declare PtrSafe Function ZP_GETREGASCIIZ1 Lib "ZELPH.dll" (ByRef r As Long) As LongPtr
    Public Declare PtrSafe Function ZP_GETREGASCIIZ2 Lib "ZELPH.dll" (ByRef r As Long, ByVal t As String) As Long
    Public Declare PtrSafe Function ZP_GETREGBYTE Lib "ZELPH.dll" (ByRef r As Long, ByRef i As Long) As Long
    Public Declare PtrSafe Function ZP_COPYREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_SWAPREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_REGCLEAR Lib "ZELPH.dll" (ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_REGGETLEN Lib "ZELPH.dll" (ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_REGREVERSE Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_REGCHANGEENDIAN Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_REGCONCATBYTE Lib "ZELPH.dll" (ByRef r As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_REGCONCATREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_REGSPLIT Lib "ZELPH.dll" (ByRef a As Long, ByRef n As Long, ByRef r1 As Long, ByRef r2 As Long) As Long
    Public Declare PtrSafe Function ZP_TRIMLZEROES Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_BREAKSTRING Lib "ZELPH.dll" (ByRef a As Long, ByRef w As Long, ByRef s As Long, ByRef g As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_ADD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_SUB Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_INCR Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DECR Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_ISZERO Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISODD Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISEQUAL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_ISNOTEQUAL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_ISLESS Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_MULBY2 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DIVBY2 Lib "ZELPH.dll" (ByRef a As Long, ByRef q As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_MUL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DIV Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef q As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_MOD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_POW Lib "ZELPH.dll" (ByRef a As Long, ByRef e As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_POWMOD Lib "ZELPH.dll" (ByRef a As Long, ByRef e As Long, ByRef m As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_GCD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_MODINV Lib "ZELPH.dll" (ByRef a As Long, ByRef m As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DEC2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HUGE2DEC Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HEX2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HUGE2HEX Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_BIN2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HUGE2BIN Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_BASE642HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HUGE2BASE64 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_READPRIMES Lib "ZELPH.dll" (ByRef n As Long) As Long
    Public Declare PtrSafe Function ZP_ISPRIME_DIV Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISPRIME_SLOW Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISPRIME_F Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISPRIME_RB Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISPRIME_RB_TEST Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare PtrSafe Function ZP_ISRELPRIME Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare PtrSafe Function ZP_GENERATERANDOM Lib "ZELPH.dll" (ByRef bits As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_GENERATEPRIME Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_INITBBS Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef n As Long, ByRef seed As Long) As Long
    Public Declare PtrSafe Function ZP_GENERATEBBSRANDOMBITS Lib "ZELPH.dll" (ByRef bytes As Long, ByRef mode As Long, ByRef seed As Long, ByRef n As Long, ByRef out As Long, ByRef state As Long) As Long
    Public Declare PtrSafe Function ZP_GENERATERSARANDOMBITS Lib "ZELPH.dll" (ByRef bytes As Long, ByRef seed As Long, ByRef e As Long, ByRef n As Long, ByRef out As Long, ByRef state As Long) As Long
    Public Declare PtrSafe Function ZP_GENERATERSAKEYS Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef e As Long, ByRef d As Long, ByRef n As Long) As Long
    Public Declare PtrSafe Function ZP_ENCRYPT_RSA Lib "ZELPH.dll" (ByRef m As Long, ByRef e As Long, ByRef n As Long, ByRef c As Long) As Long
    Public Declare PtrSafe Function ZP_DECRYPT_RSA Lib "ZELPH.dll" (ByRef c As Long, ByRef d As Long, ByRef n As Long, ByRef m As Long) As Long
    Public Declare PtrSafe Function ZP_DH_GENPARAMS Lib "ZELPH.dll" (ByRef bits As Long, ByRef p As Long, ByRef g As Long) As Long
    Public Declare PtrSafe Function ZP_DH_GENPARAMS_V1 Lib "ZELPH.dll" (ByRef bits As Long, ByRef p As Long, ByRef g As Long) As Long
    Public Declare PtrSafe Function ZP_DH_STEP1 Lib "ZELPH.dll" (ByRef p As Long, ByRef g As Long, ByRef x As Long, ByRef y As Long) As Long
    Public Declare PtrSafe Function ZP_DH_STEP2 Lib "ZELPH.dll" (ByRef p As Long, ByRef y As Long, ByRef x As Long, ByRef k As Long) As Long
    Public Declare PtrSafe Function ZP_ENCRYPT_AES_1BLOCK Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DECRYPT_AES_1BLOCK Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_ENCRYPT_AES_ECB Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DECRYPT_AES_ECB Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_ENCRYPT_AES_CBC Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef v As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_DECRYPT_AES_CBC Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_ENCRYPT_ARC4 Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long, ByRef n As Long) As Long
    Public Declare PtrSafe Function ZP_DECRYPT_ARC4 Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long, ByRef n As Long) As Long
    Public Declare PtrSafe Function ZP_HASH_CRC32 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HASH_MD5 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HASH_SHA_1 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_HASH_SHA_256 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare PtrSafe Function ZP_CHECKTESTVECTORS_AES Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_CHECKTESTVECTORS_ARC4 Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_CHECKTESTVECTORS_MD5 Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_CHECKTESTVECTORS_SHA_1 Lib "ZELPH.dll" () As Long
    Public Declare PtrSafe Function ZP_CHECKTESTVECTORS_SHA_256 Lib "ZELPH.dll" () As Long
#Else
    Public Declare Function ZP_VERSION Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_GETGLOBALERROR Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_SETOPTION Lib "ZELPH.dll" (ByRef optionArg As Long, ByRef value As Long) As Long
    Public Declare Function ZP_GETOPTION Lib "ZELPH.dll" (ByRef optionArg As Long, ByRef value As Long) As Long
    Public Declare Function ZP_PUTREG Lib "ZELPH.dll" (ByRef s As String, ByRef r As Long) As Long
    Public Declare Function ZP_PUTREGADD Lib "ZELPH.dll" (ByRef p As Long, ByRef n As Long, ByRef r As Long) As Long
    Public Declare Function ZP_PUTREGASCIIZ Lib "ZELPH.dll" (ByVal t As String, ByRef r As Long) As Long
    Public Declare Function ZP_GETREG Lib "ZELPH.dll" (ByRef r As Long) As String
    Public Declare Function ZP_GETREGADD Lib "ZELPH.dll" (ByRef r As Long, ByRef p As Long, ByRef n As Long) As Long
    Public Declare Function ZP_GETREGASCIIZ1 Lib "ZELPH.dll" (ByRef r As Long) As Long
    Public Declare Function ZP_GETREGASCIIZ2 Lib "ZELPH.dll" (ByRef r As Long, ByVal t As String) As Long
    Public Declare Function ZP_GETREGBYTE Lib "ZELPH.dll" (ByRef r As Long, ByRef i As Long) As Long
    Public Declare Function ZP_COPYREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_SWAPREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_REGCLEAR Lib "ZELPH.dll" (ByRef r As Long) As Long
    Public Declare Function ZP_REGGETLEN Lib "ZELPH.dll" (ByRef r As Long) As Long
    Public Declare Function ZP_REGREVERSE Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_REGCHANGEENDIAN Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_REGCONCATBYTE Lib "ZELPH.dll" (ByRef r As Long, ByRef b As Long) As Long
    Public Declare Function ZP_REGCONCATREG Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_REGSPLIT Lib "ZELPH.dll" (ByRef a As Long, ByRef n As Long, ByRef r1 As Long, ByRef r2 As Long) As Long
    Public Declare Function ZP_TRIMLZEROES Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_BREAKSTRING Lib "ZELPH.dll" (ByRef a As Long, ByRef w As Long, ByRef s As Long, ByRef g As Long, ByRef r As Long) As Long
    Public Declare Function ZP_ADD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_SUB Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_INCR Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DECR Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_ISZERO Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare Function ZP_ISODD Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare Function ZP_ISEQUAL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_ISNOTEQUAL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_ISLESS Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_MULBY2 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DIVBY2 Lib "ZELPH.dll" (ByRef a As Long, ByRef q As Long, ByRef r As Long) As Long
    Public Declare Function ZP_MUL Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DIV Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef q As Long, ByRef r As Long) As Long
    Public Declare Function ZP_MOD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_POW Lib "ZELPH.dll" (ByRef a As Long, ByRef e As Long, ByRef r As Long) As Long
    Public Declare Function ZP_POWMOD Lib "ZELPH.dll" (ByRef a As Long, ByRef e As Long, ByRef m As Long, ByRef r As Long) As Long
    Public Declare Function ZP_GCD Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long, ByRef r As Long) As Long
    Public Declare Function ZP_MODINV Lib "ZELPH.dll" (ByRef a As Long, ByRef m As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DEC2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HUGE2DEC Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HEX2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HUGE2HEX Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_BIN2HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HUGE2BIN Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_BASE642HUGE Lib "ZELPH.dll" (ByRef s As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HUGE2BASE64 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_READPRIMES Lib "ZELPH.dll" (ByRef n As Long) As Long
    Public Declare Function ZP_ISPRIME_DIV Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare Function ZP_ISPRIME_SLOW Lib "ZELPH.dll" (ByRef a As Long) As Long
    Public Declare Function ZP_ISPRIME_F Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare Function ZP_ISPRIME_RB Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare Function ZP_ISPRIME_RB_TEST Lib "ZELPH.dll" (ByRef rounds As Long, ByRef a As Long) As Long
    Public Declare Function ZP_ISRELPRIME Lib "ZELPH.dll" (ByRef a As Long, ByRef b As Long) As Long
    Public Declare Function ZP_GENERATERANDOM Lib "ZELPH.dll" (ByRef bits As Long, ByRef r As Long) As Long
    Public Declare Function ZP_GENERATEPRIME Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef r As Long) As Long
    Public Declare Function ZP_INITBBS Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef n As Long, ByRef seed As Long) As Long
    Public Declare Function ZP_GENERATEBBSRANDOMBITS Lib "ZELPH.dll" (ByRef bytes As Long, ByRef mode As Long, ByRef seed As Long, ByRef n As Long, ByRef out As Long, ByRef state As Long) As Long
    Public Declare Function ZP_GENERATERSARANDOMBITS Lib "ZELPH.dll" (ByRef bytes As Long, ByRef seed As Long, ByRef e As Long, ByRef n As Long, ByRef out As Long, ByRef state As Long) As Long
    Public Declare Function ZP_GENERATERSAKEYS Lib "ZELPH.dll" (ByRef bits As Long, ByRef rounds As Long, ByRef e As Long, ByRef d As Long, ByRef n As Long) As Long
    Public Declare Function ZP_ENCRYPT_RSA Lib "ZELPH.dll" (ByRef m As Long, ByRef e As Long, ByRef n As Long, ByRef c As Long) As Long
    Public Declare Function ZP_DECRYPT_RSA Lib "ZELPH.dll" (ByRef c As Long, ByRef d As Long, ByRef n As Long, ByRef m As Long) As Long
    Public Declare Function ZP_DH_GENPARAMS Lib "ZELPH.dll" (ByRef bits As Long, ByRef p As Long, ByRef g As Long) As Long
    Public Declare Function ZP_DH_GENPARAMS_V1 Lib "ZELPH.dll" (ByRef bits As Long, ByRef p As Long, ByRef g As Long) As Long
    Public Declare Function ZP_DH_STEP1 Lib "ZELPH.dll" (ByRef p As Long, ByRef g As Long, ByRef x As Long, ByRef y As Long) As Long
    Public Declare Function ZP_DH_STEP2 Lib "ZELPH.dll" (ByRef p As Long, ByRef y As Long, ByRef x As Long, ByRef k As Long) As Long
    Public Declare Function ZP_ENCRYPT_AES_1BLOCK Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DECRYPT_AES_1BLOCK Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare Function ZP_ENCRYPT_AES_ECB Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DECRYPT_AES_ECB Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare Function ZP_ENCRYPT_AES_CBC Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef v As Long, ByRef r As Long) As Long
    Public Declare Function ZP_DECRYPT_AES_CBC Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long) As Long
    Public Declare Function ZP_ENCRYPT_ARC4 Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long, ByRef n As Long) As Long
    Public Declare Function ZP_DECRYPT_ARC4 Lib "ZELPH.dll" (ByRef d As Long, ByRef k As Long, ByRef r As Long, ByRef n As Long) As Long
    Public Declare Function ZP_HASH_CRC32 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HASH_MD5 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HASH_SHA_1 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_HASH_SHA_256 Lib "ZELPH.dll" (ByRef a As Long, ByRef r As Long) As Long
    Public Declare Function ZP_CHECKTESTVECTORS_AES Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_CHECKTESTVECTORS_ARC4 Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_CHECKTESTVECTORS_MD5 Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_CHECKTESTVECTORS_SHA_1 Lib "ZELPH.dll" () As Long
    Public Declare Function ZP_CHECKTESTVECTORS_SHA_256 Lib "ZELPH.dll" () As Long
#End If
