// I2C master, bit level: sends one byte (START, 8 bits MSB first, ACK slot, STOP) per
// request. Each SCL phase lasts DIV system clocks (clock divider counter clk_cnt).
// SDA is open drain: on the board the pad is an inout; here it is split into the
// input sda_i (the pad's level) and the output sda_oe (1 pulls the line low). SCL is
// driven the same way through scl_oe (no clock stretching).
// Asynchronous active-low reset. Controller: state (binary, 8 states), beside the
// divider counter, a bit counter and the shift register.
module i2c_master
  #(parameter DIV = 10)
  (
   input            clk,
   input            rst_n,
   input            go,
   input      [7:0] din,
   input            sda_i,
   output           scl_oe,
   output           sda_oe,
   output           busy,
   output reg       ack_err,
   output reg       done
   );

  localparam IDLE      = 3'd0;
  localparam START     = 3'd1;
  localparam BIT_LOW   = 3'd2;
  localparam BIT_HIGH  = 3'd3;
  localparam ACK_LOW   = 3'd4;
  localparam ACK_HIGH  = 3'd5;
  localparam STOP_LOW  = 3'd6;
  localparam STOP_HIGH = 3'd7;

  reg [2:0] state;
  reg [3:0] clk_cnt;
  reg [2:0] bit_cnt;
  reg [7:0] shift;
  reg       scl_r;
  reg       sda_r;

  always @(posedge clk or negedge rst_n)
    begin
      if (!rst_n)
        begin
          state   <= IDLE;
          clk_cnt <= 0;
          bit_cnt <= 0;
          shift   <= 0;
          scl_r   <= 1'b1;
          sda_r   <= 1'b1;
          ack_err <= 1'b0;
          done    <= 1'b0;
        end
      else
        begin
          done <= 1'b0;
          if (state == IDLE)
            begin
              clk_cnt <= 0;
              scl_r   <= 1'b1;
              sda_r   <= 1'b1;
              if (go)
                begin
                  shift   <= din;
                  bit_cnt <= 0;
                  ack_err <= 1'b0;
                  sda_r   <= 1'b0;            // START: SDA falls while SCL is high
                  state   <= START;
                end
            end
          else if (clk_cnt != DIV-1)
            clk_cnt <= clk_cnt + 1;
          else
            begin
              clk_cnt <= 0;
              case (state)
                START :
                  begin
                    scl_r <= 1'b0;
                    sda_r <= shift[7];
                    state <= BIT_LOW;
                  end
                BIT_LOW :
                  begin
                    scl_r <= 1'b1;
                    state <= BIT_HIGH;
                  end
                BIT_HIGH :
                  begin
                    scl_r <= 1'b0;
                    shift <= {shift[6:0], 1'b0};
                    if (bit_cnt == 3'd7)
                      begin
                        sda_r <= 1'b1;        // release SDA for the ACK bit
                        state <= ACK_LOW;
                      end
                    else
                      begin
                        bit_cnt <= bit_cnt + 1;
                        sda_r   <= shift[6];
                        state   <= BIT_LOW;
                      end
                  end
                ACK_LOW :
                  begin
                    scl_r <= 1'b1;
                    state <= ACK_HIGH;
                  end
                ACK_HIGH :
                  begin
                    ack_err <= sda_i;          // the slave pulls SDA low to acknowledge
                    scl_r   <= 1'b0;
                    sda_r   <= 1'b0;
                    state   <= STOP_LOW;
                  end
                STOP_LOW :
                  begin
                    scl_r <= 1'b1;
                    state <= STOP_HIGH;
                  end
                STOP_HIGH :
                  begin
                    sda_r <= 1'b1;             // STOP: SDA rises while SCL is high
                    done  <= 1'b1;
                    state <= IDLE;
                  end
                default :
                  state <= IDLE;
              endcase
            end
        end
    end

  assign scl_oe = ~scl_r;
  assign sda_oe = ~sda_r;
  assign busy   = (state != IDLE);

endmodule
