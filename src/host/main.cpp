// Program entry.
int game_main(int argc, char **argv);

int main(int argc, char **argv)
{
    return game_main(argc, argv);
}
