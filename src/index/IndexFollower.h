// Ties the index keeper to the data module: every commit of a mailbox asks for that
// mailbox to be brought in step. Removes itself when destroyed.
#pragma once

class TDataMain;
class TIndexKeeper;

class TIndexFollower {
  public:
    TIndexFollower(TDataMain& data, TIndexKeeper& keeper);
    ~TIndexFollower();
    TIndexFollower(const TIndexFollower&) = delete;
    TIndexFollower& operator=(const TIndexFollower&) = delete;

  private:
    TDataMain& data_;
    int listener_;
};
