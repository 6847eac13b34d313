namespace rendo {}
