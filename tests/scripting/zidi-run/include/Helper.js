namespace Helper
{
    inline function greet(name)
    {
        return "hello " + name;
    }
}
