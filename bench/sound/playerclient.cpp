// SoundPlayer under the same protocol as bench_sound_bare: plays clip 1 of DIR for each line
// read from stdin.
//   bench_sound_player DIR
#include "soundplayer.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    SoundPlayer player(SoundPlayer::StartNow, QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1.wav"));
    std::printf("ready\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin))
        player.play(1);
    return 0;
}
