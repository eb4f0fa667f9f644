// The Win32 calls the Windows form of the effect makes, with their Windows names and contracts, served on
// this machine by a small library of our own (libqv_win32) that the module links as it would link KERNEL32.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int BOOL;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HMODULE;
typedef void* HGLOBAL;
typedef struct QvResourceEntry* HRSRC;
// Windows' wide character is a UTF-16 code unit. This machine's wchar_t has 32 bits, so the stand-in's wide-text
// calls take char16_t where Windows takes wchar_t.
typedef char16_t WCHAR;
typedef int errno_t;

#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
constexpr DWORD MAX_PATH = 260;

extern "C" {
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
void OutputDebugStringA(LPCSTR lpOutputString);

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
void* LockResource(HGLOBAL hResData);

// The runtime library's checked copy of a NUL-terminated wide text into `dest`, which has room for `destSize`
// units: 0 when the text and its terminator were copied; EINVAL for a null pointer or no room at all, ERANGE when
// the text does not fit, and then `dest` holds an empty text. Where the Windows runtime would call its
// invalid-parameter handler, the stand-in returns the code.
errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src);
}

typedef unsigned char BYTE;

// The Windows version record in its single-byte form, and its extended form; dwOSVersionInfoSize tells the
// call which one it is given.
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

extern "C" {
// Fills the record with the version the system reports to this process; fails on an unknown record size.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
}
