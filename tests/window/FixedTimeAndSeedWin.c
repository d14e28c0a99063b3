/* Put beside the Windows program by screens.sh as winmm.dll (Wine told to
   prefer it to its own) so that two builds show the same screens under Wine:
   the multimedia clock the game reads is a number the script writes into a
   file (MIRELVON_CLOCK_FILE), and the program's QueryPerformanceCounter,
   which seeds its random source, answers MIRELVON_SEED. Its sound finds
   no device here, as on a machine without one: the screens are the same
   with sound or without. The game needs nothing else of the multimedia
   library. */
#define WIN32_LEAN_AND_MEAN /* without the multimedia declarations defined here */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __declspec(dllexport)

EXPORT DWORD WINAPI timeGetTime(void) {
    const char* path = getenv("MIRELVON_CLOCK_FILE");
    FILE* f = path != NULL ? fopen(path, "r") : NULL;
    unsigned long ms = 0;
    if (f != NULL) {
        if (fscanf(f, "%lu", &ms) != 1) ms = 0;
        fclose(f);
    }
    return (DWORD)ms;
}

EXPORT UINT WINAPI timeBeginPeriod(UINT period) {
    (void)period;
    return 0; /* TIMERR_NOERROR */
}

EXPORT UINT WINAPI timeEndPeriod(UINT period) {
    (void)period;
    return 0;
}

/* MMSYSERR_NODRIVER for every sound call: the device never opens, so the
   others are never reached. */
#define NO_SOUND_DEVICE 6
EXPORT UINT WINAPI waveOutOpen(void* out, UINT device, const void* format, DWORD_PTR callback,
                               DWORD_PTR instance, DWORD flags) {
    (void)out, (void)device, (void)format, (void)callback, (void)instance, (void)flags;
    return NO_SOUND_DEVICE;
}
EXPORT UINT WINAPI waveOutClose(void* out) {
    (void)out;
    return NO_SOUND_DEVICE;
}
EXPORT UINT WINAPI waveOutReset(void* out) {
    (void)out;
    return NO_SOUND_DEVICE;
}
EXPORT UINT WINAPI waveOutPrepareHeader(void* out, void* header, UINT size) {
    (void)out, (void)header, (void)size;
    return NO_SOUND_DEVICE;
}
EXPORT UINT WINAPI waveOutUnprepareHeader(void* out, void* header, UINT size) {
    (void)out, (void)header, (void)size;
    return NO_SOUND_DEVICE;
}
EXPORT UINT WINAPI waveOutWrite(void* out, void* header, UINT size) {
    (void)out, (void)header, (void)size;
    return NO_SOUND_DEVICE;
}

static BOOL WINAPI FixedCounter(LARGE_INTEGER* count) {
    const char* seed = getenv("MIRELVON_SEED");
    count->QuadPart = seed != NULL ? (LONGLONG)_strtoui64(seed, NULL, 10) : 0;
    return TRUE;
}

/* Points the program's own import of QueryPerformanceCounter at
   FixedCounter; the system's libraries keep the real one. */
static void FixTheProgramsCounter(void) {
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    const IMAGE_NT_HEADERS* nt =
        (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY* dir =
        &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir->VirtualAddress == 0) return;
    for (const IMAGE_IMPORT_DESCRIPTOR* d =
             (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir->VirtualAddress);
         d->Name != 0; ++d) {
        if (d->OriginalFirstThunk == 0) continue; /* no names left to read */
        const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (strcmp((const char*)byName->Name, "QueryPerformanceCounter") != 0) continue;
            DWORD was;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was);
            slots->u1.Function = (ULONG_PTR)FixedCounter;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
        }
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) FixTheProgramsCounter();
    return TRUE;
}
